// AudioSource: the component side of a mixer voice. Main thread only.
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/template.h"

namespace rf {

namespace {
// Sources played since the last makeWantedClips() while their clip was not
// ready (main thread).
std::vector<AudioSource*>& wanting() {
  static std::vector<AudioSource*> list;
  return list;
}
}  // namespace

AudioSource::~AudioSource() {
  if (voice_ >= 0) Mixer::get().releaseVoice(voice_);
  // The list holds raw pointers, so a source that is still queued takes itself out here; otherwise
  // makeWantedClips() would follow a dangling one.
  if (wanting_) std::erase(wanting(), this);
}

void AudioSource::makeWantedClips() {
  std::vector<AudioSource*> list;
  // Swapping first leaves the shared list empty, so a source that plays from now on queues for the
  // next call.
  list.swap(wanting());
  for (AudioSource* s : list) {
    s->wanting_ = false;
    // A source stopped since it was queued, or given another clip and not played again, no longer
    // needs its clip made.
    if (s->playing_ && s->clip_) audio::want(*s->clip_);
  }
}

int AudioSource::voice() {
  // The voice is acquired on first need. After one failure noVoice_ makes later calls return -1 at
  // once, so the error is logged a single time.
  if (voice_ >= 0 || noVoice_) return voice_;
  Mixer& m = Mixer::get();
  voice_ = m.acquireVoice();
  if (voice_ < 0) {
    noVoice_ = true;
    log::error("audio: every one of the " + std::to_string(Mixer::kMaxVoices) +
               " voices is taken; the source on \"" + object().name + "\" stays silent");
    return -1;
  }
  // A fresh voice starts held with default settings: send ours.
  if (clip_) m.setClip(voice_, clip_);
  if (volume_ != 1) m.setVolume(voice_, volume_);
  if (pitch_ != 1) m.setPitch(voice_, pitch_);
  if (loop_) m.setLoop(voice_, loop_);
  // held_ mirrors what the mixer was last told, so it must match the fresh voice's state or
  // sendHold() would skip a needed change.
  held_ = true;
  return voice_;
}

bool AudioSource::sounding() const {
  // playing_ stays true when a sound runs out by itself, so the mixer is asked whether this
  // token's play has finished.
  return playing_ && !(voice_ >= 0 && Mixer::get().finished(voice_, token_));
}

void AudioSource::sendHold() {
  // Pausing and being disabled are separate reasons to hold; the voice runs only when neither
  // applies.
  const bool held = paused_ || !shown_;
  if (held == held_ || voice_ < 0) return;
  held_ = held;
  Mixer::get().hold(voice_, held);
}

void AudioSource::play() {
  int v = voice();
  if (v < 0) return;
  if (clip_ && !clip_->ready() && !wanting_) {
    wanting_ = true;
    wanting().push_back(this);
  }
  Mixer& m = Mixer::get();
  // Each play gets its own token, so finished() and position() are asked about this play and not
  // an earlier one on the same voice.
  token_ = m.newToken();
  playing_ = true;
  paused_ = false;
  m.play(v, token_);
  // Lifts the hold of a fresh or paused voice, but a disabled source stays held until onEnable().
  sendHold();
}

void AudioSource::pause() {
  paused_ = true;
  sendHold();
}

void AudioSource::unPause() {
  if (!paused_) return;
  paused_ = false;
  sendHold();
}

void AudioSource::stop() {
  playing_ = false;
  paused_ = false;
  if (voice_ >= 0) Mixer::get().stop(voice_);
  sendHold();
}

bool AudioSource::isPlaying() const {
  return shown_ && !paused_ && sounding();
}

float AudioSource::time() const {
  if (!sounding() || voice_ < 0) return 0;
  return static_cast<float>(Mixer::get().position(voice_, token_) / kMixRate);
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
  // Setting the same clip again leaves a running sound alone; a different one ends it.
  if (clip == clip_) return;
  clip_ = std::move(clip);
  playing_ = false;
  paused_ = false;
  if (voice_ >= 0) {
    Mixer::get().setClip(voice_, clip_);
    sendHold();
  }
}

void AudioSource::setVolume(float volume) {
  // NaN fails both comparisons of the clamp below and would reach the mixer unchanged.
  if (std::isnan(volume)) {
    log::warning("audio: volume NaN refused for the source on \"" + object().name + "\"");
    return;
  }
  volume = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
  if (volume == volume_) return;
  volume_ = volume;
  if (voice_ >= 0) Mixer::get().setVolume(voice_, volume_);
}

void AudioSource::setPitch(float pitch) {
  // Written as a negation so that NaN, which fails every comparison, is refused along with zero
  // and negatives.
  if (!(pitch > 0) || !std::isfinite(pitch)) {
    log::warning("audio: pitch " + std::to_string(pitch) + " refused for the source on \"" + object().name +
                 "\" (a positive number is needed); it stays " + std::to_string(pitch_));
    return;
  }
  if (pitch == pitch_) return;
  pitch_ = pitch;
  if (voice_ >= 0) Mixer::get().setPitch(voice_, pitch_);
}

void AudioSource::setLoop(bool loop) {
  if (loop == loop_) return;
  loop_ = loop;
  if (voice_ >= 0) Mixer::get().setLoop(voice_, loop_);
}

void AudioSource::onEnable() {
  shown_ = true;
  // A sound held by onDisable() still counts as sounding, so it resumes where it was instead of
  // restarting, and a paused one stays paused.
  if (playOnAwake && !sounding()) {
    play();  // also lifts the hold
  } else {
    voice();
    sendHold();
  }
}

void AudioSource::onDisable() {
  shown_ = false;
  sendHold();
}

void AudioSource::load(FieldReader& r) {
  if (r.has("clip")) setClip(r.asset<AudioClip>("clip"));
  if (r.has("volume")) {
    float v = r.number("volume");
    if (!(v >= 0 && v <= 1)) r.fail("volume", "must be within 0..1, found " + std::to_string(v));
    setVolume(v);
  }
  if (r.has("pitch")) {
    float p = r.number("pitch");
    if (!(p > 0) || !std::isfinite(p)) r.fail("pitch", "must be above 0, found " + std::to_string(p));
    setPitch(p);
  }
  setLoop(r.boolean("loop", loop_));
  playOnAwake = r.boolean("playOnAwake", playOnAwake);
  setEnabled(r.boolean("enabled", enabled()));
}

}  // namespace rf
