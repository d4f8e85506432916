// Checkpoints along the track, the process-wide checkpoint state that
// survives scene reloads, and the spawning of the bike.
//
// Template fields:
//   { "type": "CheckPoint", "checkpoint_id": 0, "tagToCheck": "FrontWheel",
//     "CheckPoint_Mesh": ["Gate/Left", "Gate/Right"], "Signal_on": "SignalOn",
//     "Light_on_off": ["RedLight", "GreenLight"] }
// checkpoint_id counts 0, 1, 2 ... in track order; CheckPoint_Mesh name
// objects with a MeshRenderer; Signal_on names a Material asset;
// Light_on_off is empty or two objects (shown before, shown after passing).
// The checkpoint reacts to objects entering its trigger volume.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/play/play_state.h"

namespace rf {
class MeshRenderer;
class Material;
}  // namespace rf

namespace rf::game {

class CheckPoint : public Component {
 public:
  // Process-wide: kept across scene loads (play_state.h).
  static inline int& checkpointcount = playState().checkpointcount;
  static inline Vec3& lastPointpos = playState().lastPointpos;
  static inline float& xvalue = playState().xvalue;
  static inline Ref<Object> moto;  // the bike spawned last

  std::string tagToCheck = "FrontWheel";
  std::vector<MeshRenderer*> CheckPoint_Mesh;
  std::shared_ptr<Material> Signal_on;
  std::vector<Object*> Light_on_off;
  int checkpoint_id = 0;

  // Spawns the bike at the track start or at the last checkpoint.
  static void Reset();

  void start() override;
  void onTriggerEnter(const Contact& c) override;
  void load(FieldReader& r) override;
};

}  // namespace rf::game
