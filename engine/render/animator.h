// Animator: bool parameters that blend named child objects towards poses,
// and an optional keyframed clip with events.
//
// Poses. Each pose belongs to one bool parameter and moves some parts (the
// animator's object or its descendants, by path) by a rotation (Euler
// degrees) and a position offset relative to where they stood when the
// animator woke up (their rest placement). A pose's weight moves towards 1
// while its parameter is true and towards 0 while false, at 1 / blendTime per
// second of scaled time. A part's local rotation is its rest rotation turned
// by each pose's rotation scaled by that pose's weight, in pose order; its
// position is rest plus the weighted offsets. Parts no pose names are never
// touched.
//
// Clip. Tracks of keys (time in seconds, position and rotation offsets from
// rest) per part, linearly interpolated and added after the poses; it plays
// while the animator is enabled, from the moment it is first enabled, and
// loops or holds its last key. Events call a named method (registered with
// Registry) on every component of the animator's object that has it, once
// each time the clip passes their time.
//
//   {"type": "Animator", "enabled": true, "blendTime": 0.15,
//    "poses": [{"when": "varOne", "parts": [{"object": "Torso", "rotation": [25, 0, 0],
//                                            "position": [0, 0, 0.05]}]}, ...],
//    "clip": {"length": 2, "loop": false,
//             "tracks": [{"object": ".", "keys": [{"time": 0, "position": [0, 0, 0]},
//                                                 {"time": 2, "rotation": [0, 90, 0]}]}],
//             "events": [{"time": 1.5, "method": "ExplosionInvoke"}]}}
// Reading a parameter that was never set gives false.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace rf {

class Animator : public Component {
 public:
  struct PosePart {
    std::string path;  // "." is the animator's own object
    Vec3 rotation;     // Euler degrees, applied z, x, y
    Vec3 position;
  };
  struct Pose {
    std::string when;  // the bool parameter
    std::vector<PosePart> parts;
    float weight = 0;
  };
  struct Key {
    float time = 0;
    Vec3 position, rotation;
  };
  struct Track {
    std::string path;
    std::vector<Key> keys;  // by time
  };
  struct Event {
    float time = 0;
    std::string method;
  };

  float blendTime = 0.15f;  // seconds to blend a pose fully in or out
  std::vector<Pose> poses;
  std::vector<Track> tracks;
  std::vector<Event> events;
  float clipLength = 0;
  bool clipLoop = false;

  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  // Weight of the pose of a parameter (0..1), 0 for an unknown one.
  float poseWeight(std::string_view name) const;
  float clipTime() const { return clipTime_; }

  void awake() override;
  void onEnable() override;
  void lateUpdate() override;
  void load(FieldReader& r) override;

  // Advances blending and the clip by dt seconds and writes the parts.
  void step(float dt);

 private:
  struct Part {
    Object* object = nullptr;
    Ref<Object> ref;
    Vec3 restPosition;
    Quat restRotation;
    std::vector<std::pair<int, int>> poseParts;  // (pose, part of the pose) that move it
    std::vector<int> tracks;                     // tracks that move it
  };
  Part* part(const std::string& path);
  void bindParts();
  std::vector<std::pair<std::string, bool>> params_;
  std::vector<std::pair<std::string, Part>> parts_;
  float clipTime_ = 0;
  // The poses' and tracks' shape the parts were bound for; the weights and
  // the clip time the parts were last written with (a steady pose or a held
  // clip writes nothing again).
  size_t boundShape_ = SIZE_MAX;
  std::vector<float> writtenWeights_;
  float writtenClipTime_ = 0;
  bool written_ = false;
};

}  // namespace rf
