// The cameras of the gameplay scene: the intro camera's hand-over hook, the
// follow cameras, the crash shake, and the minimap progress marker.
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "game/play/play_state.h"

namespace rf {
class Rigidbody;
}

namespace rf::game {

class Crashbike;
class Moto_Controller;

class CameraEvent : public Component {
 public:
  void SkipOption();
};

// The main camera: it follows the rider at a fixed offset and keeps its
// design-time orientation, turned towards +x so the track ahead fills the
// picture and the bike rides in its left part.
class MyCameraFollow : public Component {
 public:
  static constexpr Vec3 kOffset{-5, 2, -10};      // from the followed point
  static constexpr Vec3 kEulerAngles{15, 45, 0};  // pitched down, turned towards +x
  static constexpr float kFieldOfView = 30;       // degrees, vertical
  // The main camera's field of view on the ground for a picture of
  // `aspect`: 30 degrees from 16:9 on; a narrower screen (a 4:3 tablet)
  // gets the vertical angle that keeps 16:9's horizontal one, so the bike
  // and the track ahead stay in the picture. The air widens it by up to 16.
  static float restFieldOfView(float aspect);
  Ref<Object> target;
  Ref<Crashbike> Crash_bikeInstance;
  void start() override;
  void lateUpdate() override;

  // A hard landing's kick: the camera dips `metres` and springs back within
  // half a second of scaled time. A stronger kick replaces a weaker one.
  void kick(float metres);
  // The kick's offset now, after `dt` more seconds of it.
  Vec3 kickOffset(float dt);

  // For close-up pictures of the bike (a script's `call MyCameraFollow
  // CloseUp 0.4`): the camera keeps its orientation and looks straight at
  // the bike from `share` of its usual distance; 0 puts the usual framing
  // back. Not used in play.
  void CloseUp(float share);

 private:
  float kickDepth_ = 0, kickTime_ = 0;
  float closeUp_ = 0;
  void closeUpFraming(const Object& target);
};

class CameraFollow : public Component {
 public:
  float maxcamfieldOfView = 25;
  Ref<Object> target;
  float distance = 2;
  float height = 9;
  float heightDamping = 0;
  float rotationDamping = 0;
  Rigidbody* rigid = nullptr;
  Ref<Crashbike> CrashbikeInstance;
  Ref<Moto_Controller> Moto_ControllerInstance;
  void start() override;
  void update() override;
  void lateUpdate() override;
  void load(FieldReader& r) override;
};

class CameraShake : public Component {
 public:
  Object* camTransform = nullptr;
  float shakeDuration = 0;
  float shakeAmount = 0.7f;
  float decreaseFactor = 1.0f;
  Vec3 originalPos;
  void awake() override;
  void onEnable() override;
  void update() override;
  void load(FieldReader& r) override;

 private:
  Vec3 insideUnitSphere();
  uint64_t rng_ = 0x9E3779B97F4A7C15ull;  // fixed seed: runs repeat
};

class MiniMapScript : public Component {
 public:
  // The marker's current anchored x; checkpoints copy it.
  static inline float& x = playState().miniMapX;
  Ref<Rigidbody> mainMotorCycleBody;
  Object* BikerUI = nullptr;
  float normalizationfactor = 1;
  // When set, normalizationfactor is worked out once the level is there: the
  // bar's width over the finish's distance from the track start (x = 0, where
  // the bike template stands), so the marker reaches the bar's end at the
  // finish of every level, short or long.
  bool fitToFinish = false;
  float yValue = 0;
  void start() override;
  void update() override;
  void load(FieldReader& r) override;

 private:
  // The frame body: child 0 of child 1 of the object tagged "Motorcycle".
  static Rigidbody* findBody();
  bool pendingRestore_ = false;  // the bike was missing at the first frame
  bool fitted_ = false;
  // normalizationfactor from the object tagged "FinishTrigger"; false while
  // the level has none yet.
  bool fitToTrack();
};

}  // namespace rf::game
