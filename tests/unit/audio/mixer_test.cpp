// The mixer rendered offline: sources restarting, adding, pitch, pause,
// volume, looping, hiding, and AudioSource read from templates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"

namespace rf {
namespace {

// Sample i of the ramp is (i + 1) / 1000: each output value tells which
// frame of the clip was playing.
float ramp(double i) {
  // The + 1 keeps frame 0 at 0.001, so a sounding first frame can't pass for silence. The index is
  // a double because pitched playback lands between frames: ramp(0.5) is 0.0015, just what a
  // straight line between 0.001 and 0.002 gives.
  return static_cast<float>((i + 1) / 1000.0);
}

std::shared_ptr<AudioClip> rampClip(int frames) {
  std::vector<float> s(frames);
  for (int i = 0; i < frames; ++i) s[i] = ramp(i);
  return std::make_shared<AudioClip>("Ramp", 1, std::move(s));
}

// One rendered stretch split by channel; index i is output frame i of that render() call, not a
// frame of the clip.
struct Mix {
  std::vector<float> left, right;
};

// Tests move the sound on by calling render() themselves, so the clip position is known to the
// frame: after render(20) at pitch 1, the next output is clip frame 20.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::get().reset();
    // The Mixer is one object for the whole process, so a listener volume left by an earlier test
    // would scale every value expected here.
    Mixer::get().setListenerVolume(1);
    render(1);  // takes what earlier tests left queued
  }
  void TearDown() override { Engine::get().reset(); }

  static Mix render(int frames) {
    // Filled with 99 so that render() has to overwrite the buffer: a frame it skipped or merely
    // added to would show up instead of passing for silence. Two floats per frame, left then
    // right.
    std::vector<float> out(2 * static_cast<size_t>(frames), 99.0f);
    Mixer::get().render(out.data(), frames);
    Mix m;
    for (int i = 0; i < frames; ++i) {
      m.left.push_back(out[2 * i]);
      m.right.push_back(out[2 * i + 1]);
    }
    return m;
  }
  // The engine's object holds the component, so the returned pointer is good only until that
  // object is destroyed or the engine is reset.
  static AudioSource* source(std::shared_ptr<AudioClip> clip, const char* name = "Source") {
    auto* s = Engine::get().create(name)->add<AudioSource>();
    s->setClip(std::move(clip));
    return s;
  }
  // Expects `got` to be the ramp from frame `from` on.
  static void expectRampFrom(const std::vector<float>& got, int from, int count) {
    // Checked first so the loop can't read past the end. A failed ASSERT leaves only this helper;
    // the calling test carries on.
    ASSERT_GE(got.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) ASSERT_FLOAT_EQ(got[i], ramp(from + i)) << "output frame " << i;
  }
  // Compares with exactly 0, not a tolerance, so even a faint remainder counts as sound. An empty
  // vector is silent.
  static bool silent(const std::vector<float>& v) {
    for (float x : v)
      if (x != 0) return false;
    return true;
  }
};

// A 16-bit clip (the music) plays the samples it was given, to within one
// step of 16 bits, channel for channel; out-of-range samples are clipped.
TEST_F(MixerTest, SixteenBitClipPlaysItsSamples) {
  auto clip = AudioClip::deferred("Pcm", 2, 4, AudioClip::Storage::Pcm16);
  // Interleaved left and right for 4 frames. 1.5 and -2.0 lie outside the range on purpose and are
  // expected back as 1 and -1.
  const std::vector<float> lr = {0.5f, -0.25f, 0.1f, -1.0f, 1.5f, -2.0f, 0.0f, 0.75f};
  clip->publish(lr);
  // Null because the clip holds 16-bit samples, so there is no float array to point to; sample()
  // still reads them as floats.
  ASSERT_EQ(clip->floats(), nullptr);
  AudioSource* s = source(clip);
  s->play();
  Mix m = render(4);
  for (int i = 0; i < 4; ++i) {
    const float l = std::clamp(lr[2 * i], -1.0f, 1.0f), r = std::clamp(lr[2 * i + 1], -1.0f, 1.0f);
    EXPECT_NEAR(m.left[i], l, 1.0f / 32767) << "frame " << i;
    EXPECT_NEAR(m.right[i], r, 1.0f / 32767) << "frame " << i;
    EXPECT_NEAR(clip->sample(2 * i), l, 1.0f / 32767);
  }
  // The 4 frames rendered are the whole clip, so the source has ended without needing one more
  // render.
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(MixerTest, PlayRestartsFromTheBeginningAndCutsItsOwnSound) {
  AudioSource* s = source(rampClip(100));
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(s->isPlaying()) << "playing from the call on, before any render";
  expectRampFrom(render(30).left, 0, 30);
  // Had the first sound gone on beneath the new one, the next output frame would be ramp(0) +
  // ramp(30) = 0.032 instead of 0.001.
  s->play();
  Mix m = render(10);
  expectRampFrom(m.left, 0, 10);  // the first sound is gone, not added
  expectRampFrom(m.right, 0, 10);
  // A new clip stops the sound; play() starts the new one.
  s->setClip(std::make_shared<AudioClip>("Const", 1, std::vector<float>(50, 0.25f)));
  // Setting the clip stops the source at the call itself, before the mixer renders again.
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(silent(render(10).left));
  s->play();
  EXPECT_FLOAT_EQ(render(1).left[0], 0.25f);
}

TEST_F(MixerTest, DifferentSourcesAddAndStereoKeepsItsChannels) {
  AudioSource* mono = source(std::make_shared<AudioClip>("Mono", 1, std::vector<float>(40, 0.1f)));
  std::vector<float> lr;
  for (int i = 0; i < 40; ++i) lr.insert(lr.end(), {0.2f, -0.3f});
  AudioSource* stereo = source(std::make_shared<AudioClip>("Stereo", 2, lr));
  mono->play();
  stereo->play();
  Mix m = render(40);
  // The mono clip goes to both sides at full level: 0.1 + 0.2 = 0.3 on the left, 0.1 - 0.3 = -0.2
  // on the right.
  for (int i = 0; i < 40; ++i) {
    ASSERT_FLOAT_EQ(m.left[i], 0.3f);
    ASSERT_FLOAT_EQ(m.right[i], -0.2f);
  }
  EXPECT_TRUE(silent(render(5).left)) << "both clips ended";
  EXPECT_FALSE(mono->isPlaying());
  EXPECT_FALSE(stereo->isPlaying());
}

TEST_F(MixerTest, PitchChangesSpeedAndLengthWithInterpolation) {
  struct Case {
    float pitch;
    int frames;  // output frames the 100-frame clip lasts
  };
  // The length is 100 / pitch rounded up. At pitch 3 the positions are 0, 3, ... 99, which makes
  // 34 output frames; at 0.5 they run to 99.5, which makes 200.
  for (const Case c : {Case{1, 100}, Case{2, 50}, Case{0.5f, 200}, Case{3, 34}}) {
    SCOPED_TRACE(c.pitch);
    AudioSource* s = source(rampClip(100));
    s->setPitch(c.pitch);
    s->play();
    Mix m = render(300);
    for (int i = 0; i < c.frames; ++i) {
      const double pos = i * static_cast<double>(c.pitch);  // between two samples: the line between them
      // Past the last sample a one-shot has no next frame to lead to, so it fades towards 0: at
      // position 99.5 the value is ramp(99) * 0.5 = 0.05.
      const float expect = pos + 1 < 100 ? ramp(pos) : ramp(99) * static_cast<float>(1 - (pos - 99));
      ASSERT_NEAR(m.left[i], expect, 1e-6) << "frame " << i;
    }
    EXPECT_TRUE(silent({m.left.begin() + c.frames, m.left.end()}));
    EXPECT_FALSE(s->isPlaying());
    // Each case needs the mixer to itself, so the old source is destroyed and a frame of zero
    // length run before the next one is made.
    Engine::get().destroy(&s->object());
    Engine::get().frame(0);
  }
  AudioSource* s = source(rampClip(100));
  s->setPitch(-1);  // refused: stays as it was
  s->setPitch(0);
  EXPECT_EQ(s->pitch(), 1);
}

TEST_F(MixerTest, PauseHoldsThePositionAndUnPauseResumesIt) {
  AudioSource* s = source(rampClip(100));
  s->play();
  render(20);
  s->pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(silent(render(30).left));
  // time() counts seconds of the clip, and the 30 frames rendered while paused must not add to it.
  EXPECT_NEAR(s->time(), 20.0 / kMixRate, 1e-9);
  s->unPause();
  EXPECT_TRUE(s->isPlaying());
  expectRampFrom(render(10).left, 20, 10);
  s->stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(silent(render(10).left));
  s->unPause();  // nothing to resume after a stop
  EXPECT_TRUE(silent(render(10).left));
}

TEST_F(MixerTest, VolumeAndListenerVolumeScaleAndAChangeGlides) {
  // A constant clip makes each output value 0.8 times the gain. Its 1000 frames outlast the 102
  // rendered below, so the end of the clip never interferes.
  AudioSource* s = source(std::make_shared<AudioClip>("Const", 1, std::vector<float>(1000, 0.8f)));
  s->setVolume(0.5f);
  Mixer::get().setListenerVolume(0.5f);
  s->play();
  // 0.8 * 0.5 * 0.5 = 0.2 on the very first frame: a volume set before play() applies at once,
  // without a glide.
  EXPECT_FLOAT_EQ(render(1).left[0], 0.2f);
  Mixer::get().setListenerVolume(1);
  // The listener volume takes full effect on the next frame, 0.8 * 0.5 = 0.4, unlike the source's
  // own volume below.
  EXPECT_FLOAT_EQ(render(1).left[0], 0.4f);
  s->setVolume(1);
  Mix m = render(100);
  EXPECT_GT(m.left[0], 0.4f);
  EXPECT_LT(m.left[0], 0.45f) << "no jump while sounding";
  // The rise from 0.4 to 0.8 may not dip on its way, and it has to be complete by frame 99.
  for (int i = 1; i < 64; ++i) ASSERT_GE(m.left[i], m.left[i - 1]);
  EXPECT_FLOAT_EQ(m.left[99], 0.8f);
  s->setVolume(7);  // clamped
  EXPECT_EQ(s->volume(), 1);
}

TEST_F(MixerTest, LoopWrapsWithoutEndingAndAOneShotEnds) {
  AudioSource* looped = source(rampClip(100), "Looped");
  looped->setLoop(true);
  looped->play();
  // 250 frames are two and a half passes, which leaves the source at clip frame 50 for the check
  // after looping is turned off.
  std::vector<float> l = render(250).left;
  for (int i = 0; i < 250; ++i) ASSERT_FLOAT_EQ(l[i], ramp(i % 100)) << i;
  EXPECT_TRUE(looped->isPlaying());
  looped->setLoop(false);  // ends at the end of the current pass
  l = render(100).left;
  expectRampFrom(l, 50, 50);
  EXPECT_TRUE(silent({l.begin() + 50, l.end()}));
  EXPECT_FALSE(looped->isPlaying());

  // Off the whole frames, the last sample leads into the first one and the
  // wrap keeps the fraction.
  struct Case {
    float pitch;
    int frame;
    float expect;
  };
  // At pitch 0.75, output frame 133 is at 99.75, three quarters of the way from 0.1 back to 0.001:
  // 0.02575. At 1.5, frame 67 is at 100.5, which wraps to 0.5: 0.0015.
  const Case cases[] = {{0.75f, 133, ramp(99) + (ramp(0) - ramp(99)) * 0.75f},  // at 99.75
                        {1.5f, 67, (ramp(0) + ramp(1)) / 2}};                   // at 100.5, so 0.5
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    looped->setLoop(true);
    looped->setPitch(c.pitch);
    // Restarting puts the position back to 0; otherwise the frame numbers in the table would count
    // from wherever the last case stopped.
    looped->play();
    EXPECT_NEAR(render(c.frame + 1).left[c.frame], c.expect, 1e-6);
  }
}

// The mix is made a block at a time (runs up to a clip's end, a mono bus,
// blocks of at most 1024 frames): over long renders of looping voices at
// odd pitches it matches a plain sample-by-sample reference, and a voice at
// volume 0 is not heard but keeps its place.
TEST_F(MixerTest, BlockMixMatchesASampleBySampleReference) {
  // Clips of 333 and 250 frames wrap many times in the renders below, at places that shift against
  // the 1024-frame blocks.
  std::vector<float> mono(333), lr(2 * 250);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = std::sin(0.37f * static_cast<float>(i)) * 0.3f;
  for (size_t i = 0; i < lr.size(); ++i) lr[i] = std::cos(0.21f * static_cast<float>(i)) * 0.2f;
  auto monoClip = std::make_shared<AudioClip>("Mono", 1, mono);
  auto stereoClip = std::make_shared<AudioClip>("Stereo", 2, lr);
  // One source along with the reference's own idea of it: pos and gain belong to the reference and
  // are never read from the mixer.
  struct Voice {
    AudioSource* source;
    const std::vector<float>* samples;
    int channels;
    double pitch, pos = 0;
    float gain = 1;
  };
  std::vector<Voice> voices = {{source(monoClip, "A"), &mono, 1, 1.37},
                               {source(monoClip, "B"), &mono, 1, 0.61},
                               {source(stereoClip, "C"), &lr, 2, 1.0},
                               {source(stereoClip, "D"), &lr, 2, 2.3}};
  for (Voice& v : voices) {
    v.source->setLoop(true);
    v.source->setPitch(static_cast<float>(v.pitch));
    v.source->play();
    // The source keeps its pitch as a float, and 1.37 is not exact in one. The reference has to
    // step by the same rounded value, or the two positions would drift apart over thousands of
    // frames.
    v.pitch = v.source->pitch();
  }
  // Moves every voice's pos on as it goes, so each call must be paired with a render() of the same
  // number of frames, even when the result is thrown away.
  auto expected = [&voices](int frames) {
    Mix m{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    for (Voice& v : voices) {
      const int n = static_cast<int>(v.samples->size()) / v.channels;
      auto at = [&](int i, int c) { return (*v.samples)[static_cast<size_t>(i * v.channels + c)]; };
      for (int f = 0; f < frames; ++f) {
        // Wrapping keeps the fraction: at pitch 1.37, step 244 would be at 334.28 of 333 frames
        // and goes on from 1.28.
        if (v.pos >= n) v.pos = std::fmod(v.pos, n);
        // The last frame's neighbour is frame 0, so the wave is joined across the loop point.
        const int i0 = static_cast<int>(v.pos), i1 = (i0 + 1) % n;
        const float t = static_cast<float>(v.pos - i0);
        for (int c = 0; c < 2; ++c) {
          const int ch = v.channels == 2 ? c : 0;
          (c == 0 ? m.left : m.right)[f] += (at(i0, ch) + (at(i1, ch) - at(i0, ch)) * t) * v.gain;
        }
        v.pos += v.pitch;
      }
    }
    return m;
  };
  // 3000 spans several blocks, 7 is far less than one, and 1500 starts from the odd place the
  // others left, so positions must carry over between calls.
  for (int frames : {3000, 7, 1500}) {
    SCOPED_TRACE(frames);
    const Mix got = render(frames), want = expected(frames);
    for (int f = 0; f < frames; ++f) {
      ASSERT_NEAR(got.left[f], want.left[f], 1e-5) << "frame " << f;
      ASSERT_NEAR(got.right[f], want.right[f], 1e-5) << "frame " << f;
    }
  }
  // Silenced (after its glide), the mono voice at 1.37 is skipped but moves on.
  voices[0].source->setVolume(0);
  // These 100 frames contain the glide, which the reference doesn't model. They are rendered but
  // not compared, and expected(100) only keeps the positions in step.
  render(100);
  expected(100);
  voices[0].gain = 0;
  const Mix got = render(2000), want = expected(2000);
  for (int f = 0; f < 2000; ++f) ASSERT_NEAR(got.left[f], want.left[f], 1e-5) << "frame " << f;
  // Turning the voice up again shows whether it kept its place: had it stood still while silent,
  // the 500 frames compared at the end would not match.
  voices[0].source->setVolume(1);
  voices[0].gain = 1;
  render(100);  // the glide back
  expected(100);
  const Mix again = render(500), wantAgain = expected(500);
  for (int f = 0; f < 500; ++f) ASSERT_NEAR(again.left[f], wantAgain.left[f], 1e-5) << "frame " << f;
}

TEST_F(MixerTest, HiddenSourceIsSilentAndResumesWhenShown) {
  AudioSource* s = source(rampClip(100));
  Object& o = s->object();
  s->play();
  render(10);
  o.setActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(silent(render(20).left));
  o.setActive(true);
  EXPECT_TRUE(s->isPlaying());
  // The 20 frames rendered while hidden don't count: the source picks up at clip frame 10, where
  // it was hidden.
  expectRampFrom(render(5).left, 10, 5);
  s->setEnabled(false);  // a disabled component is hidden too
  EXPECT_TRUE(silent(render(5).left));
  s->setEnabled(true);
  expectRampFrom(render(5).left, 15, 5);

  // play() on a hidden source starts it when shown; playOnAwake starts a
  // source that has nothing to resume each time it is shown.
  Engine& e = Engine::get();
  // Both objects are set up while activation is suspended, so they are already inactive, with
  // their clips and playOnAwake set, when it resumes.
  e.suspendActivation();
  Object* hidden = e.create("Hidden");
  hidden->setActive(false);
  auto* armed = hidden->add<AudioSource>();
  armed->setClip(rampClip(100));
  armed->play();
  Object* later = e.create("Later");
  later->setActive(false);
  auto* onShow = later->add<AudioSource>();
  onShow->setClip(rampClip(100));
  onShow->playOnAwake = true;
  e.resumeActivation();
  // Stopped so that only the new sources could be heard; the silence then shows that play() on a
  // hidden source does not sound yet.
  s->stop();
  EXPECT_TRUE(silent(render(10).left));
  hidden->setActive(true);
  expectRampFrom(render(5).left, 0, 5);
  // Without this stop its ramp would be added to that of the source shown next.
  armed->stop();
  later->setActive(true);
  EXPECT_TRUE(onShow->isPlaying());
  expectRampFrom(render(40).left, 0, 40);
  later->setActive(false);
  later->setActive(true);  // it has a sound to resume
  // 40 + 60 frames use up the clip exactly, which sets up the next step, where nothing is left to
  // resume.
  expectRampFrom(render(60).left, 40, 60);
  later->setActive(false);
  later->setActive(true);  // it had ended: starts over
  expectRampFrom(render(3).left, 0, 3);
}

TEST_F(MixerTest, DestroyedSourceStopsAndFreesItsVoice) {
  // Counted as a difference, so the test doesn't depend on how many voices are in use when it
  // starts.
  const int before = Mixer::get().voicesInUse();
  AudioSource* s = source(std::make_shared<AudioClip>("Const", 1, std::vector<float>(100, 0.5f)));
  s->play();
  render(5);
  EXPECT_EQ(Mixer::get().voicesInUse(), before + 1);
  Engine::get().destroy(&s->object());
  Engine::get().frame(0);
  EXPECT_EQ(Mixer::get().voicesInUse(), before);
  EXPECT_TRUE(silent(render(5).left));
}

TEST_F(MixerTest, DeferredClipHoldsItsSourceUntilReady) {
  auto clip = AudioClip::deferred("Later", 1, 100);
  AudioSource* s = source(clip);
  s->play();
  // Waiting must not use up the clip: after these 20 silent frames the sound still begins at frame
  // 0, not at frame 20.
  EXPECT_TRUE(silent(render(20).left));
  std::vector<float> samples(100);
  for (int i = 0; i < 100; ++i) samples[i] = ramp(i);
  clip->publish(samples);
  expectRampFrom(render(10).left, 0, 10);
  // A clip takes its samples once. The count must also fit: 11 samples are refused for 10 mono
  // frames, and 3 can't be shared between 2 channels.
  EXPECT_THROW(clip->publish(samples), std::invalid_argument);
  EXPECT_THROW(AudioClip::deferred("Bad", 1, 10)->publish(std::vector<float>(11)), std::invalid_argument);
  EXPECT_THROW(AudioClip("Odd", 2, std::vector<float>(3)), std::invalid_argument);
}

class AudioTemplateTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    Registry::add<AudioSource>("AudioSource");
    Assets::add<AudioClip>("TestRamp", rampClip(100));
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's template.
    dir = std::filesystem::temp_directory_path() / ("rf_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "A");
    setContentDir(dir.string());
  }
  void TearDown() override {
    MixerTest::TearDown();
    std::filesystem::remove_all(dir);
    // The content folder and the template cache are shared by the whole process, so both are put
    // back for the tests that follow.
    setContentDir(RIDGEFLIP_CONTENT_DIR);
    clearTemplateCache();
  }
  // `fields` is pasted straight after the type, so it has to begin with a comma. The file becomes
  // the template "A/S".
  void write(const std::string& fields) {
    std::ofstream(dir / "A" / "S.json")
        << R"({ "components": [ { "type": "AudioSource")" << fields << "} ] }";
    // The same name is written again for each case; a cached template would hide the new text. The
    // stream is a temporary, so the file is already closed here.
    clearTemplateCache();
  }
  std::filesystem::path dir;
};

TEST_F(AudioTemplateTest, FieldsLoadAndBadValuesNameTheField) {
  write(R"(, "clip": "TestRamp", "volume": 0.5, "pitch": 2, "loop": true, "playOnAwake": true)");
  Object* o = instantiate("A/S");
  auto* s = o->get<AudioSource>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->clip(), Assets::get<AudioClip>("TestRamp"));
  EXPECT_EQ(s->volume(), 0.5f);
  EXPECT_EQ(s->pitch(), 2);
  EXPECT_TRUE(s->loop());
  EXPECT_TRUE(s->isPlaying()) << "playOnAwake";
  std::vector<float> l = render(60).left;
  // At pitch 2, output frame 1 is clip frame 2, so 0.5 * 0.003 = 0.0015. Output frame 50 reaches
  // position 100, which wraps to frame 0.
  EXPECT_FLOAT_EQ(l[1], 0.5f * ramp(2));
  EXPECT_FLOAT_EQ(l[50], 0.5f * ramp(0)) << "looped";

  struct Case {
    const char* fields;
    const char* expect;
  };
  const Case cases[] = {
      {R"(, "volume": 1.5)", "/components/0/volume: must be within 0..1"},
      {R"(, "pitch": 0)", "/components/0/pitch: must be above 0"},
      {R"(, "clip": "NoSuchClip")", "/components/0/clip: no asset named \"NoSuchClip\""},
      {R"(, "loop": 1)", "/components/0/loop: expected a boolean"},
      {R"(, "clips": "TestRamp")", "/components/0/clips: unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    write(c.fields);
    // A refused template must leave nothing behind, so the object count after the error has to
    // equal this one.
    const size_t before = Engine::get().objectCount();
    try {
      instantiate("A/S");
      ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
    EXPECT_EQ(Engine::get().objectCount(), before);
  }
}

}  // namespace
}  // namespace rf
