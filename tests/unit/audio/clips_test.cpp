// The game's synthesised clips, install() and the worker that makes them: names, shapes, seamless loops,
// and a sound played to its end by the device's own audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "game/content/sounds.h"

namespace rf {
namespace {

// Across the loop point the wave moves no more than it does on either side
// of it: a seam would show as a jump.
void expectSeamless(const AudioClip& c) {
  SCOPED_TRACE(c.name());
  const int n = c.frames(), ch = c.channels();
  for (int k = 0; k < ch; ++k) {
    // Samples are interleaved, so channel k of frame i sits at i * ch + k: in stereo, the right
    // sample of frame 3 is number 7.
    auto x = [&](int i) { return c.sample(static_cast<size_t>(i * ch + k)); };
    const float seam = std::fabs(x(0) - x(n - 1));
    // The allowance comes from the larger of two steps, the one into the last frame and the one
    // out of the first, so a clip needs at least two frames.
    const float around = std::max(std::fabs(x(n - 1) - x(n - 2)), std::fabs(x(1) - x(0)));
    // The 1e-3 keeps a clip that is flat around the loop point from needing an exact match.
    EXPECT_LE(seam, 2 * around + 1e-3f) << "channel " << k;
  }
}

TEST(AudioClips, InstallMakesEveryClipAndTheDeviceThreadPlaysOne) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  audio::install(true);
  game::registerSounds();
  EXPECT_TRUE(audio::deviceOpen());
  EXPECT_TRUE(Registry::find("AudioSource"));
  audio::waitForClips();

  const char* effects[] = {"EngineLoop", "Click", "Coin", "CheckPoint", "Crash",
                           "BoneCrack",  "Bomb",  "Win",  "Fail",       "Amazing"};
  for (const char* name : effects) {
    SCOPED_TRACE(name);
    auto c = Assets::get<AudioClip>(name);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->ready());
    EXPECT_EQ(c->channels(), 1);
    EXPECT_GT(c->length(), 0.03f);
    EXPECT_LT(c->length(), 2.5f) << "effects are short";
    float peak = 0;
    for (int i = 0; i < c->frames(); ++i) peak = std::max(peak, std::fabs(c->sample(static_cast<size_t>(i))));
    EXPECT_GT(peak, 0.1f) << "audible";
    EXPECT_LE(peak, 0.9f) << "headroom for the mix";
  }
  expectSeamless(*Assets::get<AudioClip>("EngineLoop"));
  // The music tracks are made only once played.
  for (const char* name : {"Music1", "Music2"}) {
    auto c = Assets::get<AudioClip>(name);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->ready()) << name << " made before it was played";
    auto* player = Engine::get().create(name)->add<AudioSource>();
    player->setClip(c);
    player->play();
  }
  audio::waitForClips();
  for (const char* name : {"Music1", "Music2"}) {
    auto c = Assets::get<AudioClip>(name);
    ASSERT_TRUE(c->ready());
    EXPECT_EQ(c->channels(), 2);
    EXPECT_GE(c->length(), 20.0f);
    EXPECT_LE(c->length(), 40.0f);
    expectSeamless(*c);
  }

  // The device's thread renders: the click runs to its end on its own.
  auto* s = Engine::get().create("Clicker")->add<AudioSource>();
  s->setClip(Assets::get<AudioClip>("Click"));
  s->play();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s->isPlaying() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(s->isPlaying()) << "the device never finished the click";
  Engine::get().reset();
  audio::shutdown();
  EXPECT_FALSE(audio::deviceOpen());
}

TEST(AudioClips, AMixWithoutDeviceWaitsForTheEffectsOnly) {
  audio::install(false);
  // The SlowTrack job reads this flag through a reference, so the flag must outlive that job.
  std::atomic<bool> release{false};
  audio::addSynthesized(
      "SlowEffect", 1, 64, AudioClip::Storage::Float,
      [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return std::vector<float>(64, 0.1f);
      },
      true);
  // The closing false keeps this clip out of what a frame waits for. Its 64 stereo frames need 128
  // samples.
  audio::addSynthesized(
      "SlowTrack", 2, 64, AudioClip::Storage::Pcm16,
      [&release] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::vector<float>(128, 0.1f);
      },
      false);
  auto effect = Assets::get<AudioClip>("SlowEffect"), track = Assets::get<AudioClip>("SlowTrack");
  ASSERT_TRUE(effect && track) << "assets at once";
  EXPECT_EQ(track->frames(), 64);
  // The frame has to block until the 30 ms effect is done, yet must not wait for the track:
  // release is set only after this call, so such a wait would never end.
  Engine::get().frame(1.0 / 60.0);
  EXPECT_TRUE(effect->ready());
  EXPECT_FALSE(track->ready());
  // Must come before waitForClips(), which would otherwise wait forever for the track.
  release = true;
  audio::waitForClips();
  EXPECT_TRUE(track->ready());
  audio::shutdown();
}

TEST(AudioClips, EveryStartMakesTheSameSamples) {
  auto a = game::makeEffects(), b = game::makeEffects();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i]->name());
    ASSERT_EQ(a[i]->frames(), b[i]->frames());
    // The comparison is exact, with no tolerance. frames() covers the whole buffer because the
    // effects are mono.
    EXPECT_TRUE(std::equal(a[i]->floats(), a[i]->floats() + a[i]->frames(), b[i]->floats()));
  }
  EXPECT_EQ(game::makeMusic(2), game::makeMusic(2));
  EXPECT_THROW(game::musicFrames(3), std::invalid_argument);
}

// The music's samples, bit for bit as they were first made: a change in how
// the tracks are synthesised must not change what they sound like.
TEST(AudioClips, TheMusicKeepsItsSamplesBitForBit) {
  const struct {
    int track;
    std::uint64_t hash;
  } tracks[] = {{1, 0x52466ce630492c3dull}, {2, 0x0d1740085fda60bdull}};
  for (const auto& t : tracks) {
    SCOPED_TRACE(t.track);
    const std::vector<float> s = game::makeMusic(t.track);
    ASSERT_EQ(s.size(), static_cast<size_t>(game::musicFrames(t.track)) * 2);
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the bytes of each float, low byte first
    for (float x : s) {
      std::uint32_t b;
      std::memcpy(&b, &x, 4);
      for (int k = 0; k < 4; ++k) h = (h ^ ((b >> (8 * k)) & 0xffu)) * 1099511628211ull;
    }
    EXPECT_EQ(h, t.hash);
  }
}

// An on-demand clip is made when first played, once, and waitForClips()
// waits for it only from then on; one played and swapped for another in the
// same frame is not made.
TEST(AudioClips, AnOnDemandClipIsMadeWhenFirstPlayed) {
  audio::install(false);
  std::atomic<int> made{0}, skipped{0};
  audio::addOnDemand("Later", 1, 32, AudioClip::Storage::Pcm16, [&made] {
    ++made;
    return std::vector<float>(32, 0.5f);
  });
  audio::addOnDemand("Swapped", 1, 32, AudioClip::Storage::Pcm16, [&skipped] {
    ++skipped;
    return std::vector<float>(32, 0.25f);
  });
  auto clip = Assets::get<AudioClip>("Later"), swapped = Assets::get<AudioClip>("Swapped");
  ASSERT_TRUE(clip && swapped);
  audio::waitForClips();
  Engine::get().frame(1.0 / 60.0);
  EXPECT_FALSE(clip->ready());
  EXPECT_EQ(made, 0);
  auto* s = Engine::get().create("Player")->add<AudioSource>();
  s->setClip(swapped);
  s->play();
  s->setClip(clip);
  s->play();
  s->play();
  // The frames alone have it made.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!clip->ready() && std::chrono::steady_clock::now() < deadline) {
    Engine::get().frame(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(clip->ready()) << "playing it did not have it made";
  EXPECT_FALSE(swapped->ready());
  audio::want(*clip);
  audio::waitForClips();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(skipped, 0);
  EXPECT_NEAR(clip->sample(31), 0.5f, 1e-4f);
  Engine::get().reset();
  audio::shutdown();
}

}  // namespace
}  // namespace rf
