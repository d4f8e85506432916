// The cameras of the gameplay scene: the intro camera's hand-over hook, the
// follow cameras, the crash shake, and the minimap progress marker.
#pragma once

#include <cstdint>
#include <vector>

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
// picture and the bike rides in its left part. It frames what the rider
// must see: on the ground the track ahead up to a kicker's lip, in the air
// the place the bike will land (above the riding controls at the bottom).
// When the fixed offset does not show them it moves back along its view and,
// in the air, over towards the landing; it eases there and back.
class MyCameraFollow : public Component {
 public:
  static constexpr Vec3 kOffset{-5, 2, -10};      // from the followed point
  static constexpr Vec3 kEulerAngles{15, 45, 0};  // pitched down, turned towards +x
  static constexpr float kFieldOfView = 30;       // degrees, vertical
  // The part of the picture (viewport units from the bottom left) where
  // the track ahead and the landing must stay: above the riding controls
  // (the throttle's top edge is at 0.26 of the height) and inside the edges.
  static constexpr float kSafeBottom = 0.36f, kSafeTop = 0.95f, kSafeLeft = 0.05f, kSafeRight = 0.92f;
  // The rider's middle in the air: far enough from the top left (the
  // level's name and the coins) for the whole bike to show.
  static constexpr float kRiderLeft = 0.12f, kRiderTop = 0.72f;
  // The highest the rising track ahead (a kicker up to its lip) may show:
  // clear of the coins and the pause button along the top.
  static constexpr float kLipTop = 0.85f;
  static constexpr float kLookAhead = 40;  // metres of track ahead whose rise is framed on the ground
  static constexpr float kMaxPull = 40;    // metres, the farthest the camera moves back
  static constexpr float kEase = 10;       // per second: how fast it follows a change of framing
  // The main camera's field of view on the ground for a picture of
  // `aspect`: 30 degrees from 16:9 on; a narrower screen (a 4:3 tablet)
  // gets the vertical angle that keeps 16:9's horizontal one, so the bike
  // and the track ahead stay in the picture. The air widens it by up to 16.
  static float restFieldOfView(float aspect);

  Ref<Object> target;
  Ref<Crashbike> Crash_bikeInstance;
  // The framing now: how far the camera stands back along its view, and
  // how far its followed point has moved from the rider (towards a landing).
  float pull = 0;
  Vec3 shift;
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
  // The pull and shift that show what matters now (see above).
  void wantedFraming(const Vec3& rider, float& wantPull, Vec3& wantShift);
  // Where the bike will touch down if nothing but gravity acts on it from
  // `position` with `velocity`: the first point of its path (0.02 s apart, at
  // most 6 s ahead) that comes within `clearance` of the ground's top.
  // Returns false when no ground lies under the path.
  bool landingPoint(Vec3 position, Vec3 velocity, float clearance, Vec3& landing);
  // The highest top of the track at x in the riding plane; false over a hole.
  bool groundAt(float x, float& top);
  std::vector<float> profile_;  // groundAt's cache: NaN not yet looked at
  // The framing last worked out, the frames it still stands, and whether the
  // bike was in the air then.
  float wantPull_ = 0;
  Vec3 wantShift_;
  int framingAge_ = 0;
  bool framedInAir_ = false;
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
