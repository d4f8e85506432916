// Checkpoints, the process-wide checkpoint state and the spawning of the bike.
#include "game/play/check_point.h"

#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/settings.h"
#include "game/bike/cameras.h"
#include "game/bike/sound_manager.h"
#include "game/common/keys.h"
#include "game/play/crashbike.h"
#include "game/play/rules.h"

namespace rf::game {

// Tracks how far the rider has come and spawns the bike to match. Passing a checkpoint stores its
// position and may raise the count; both live outside the scene, so after a reload Reset can read
// them and place a new bike there instead of at the track start.
void CheckPoint::load(FieldReader& r) {
  tagToCheck = r.string("tagToCheck", tagToCheck);
  for (Object* o : r.objects("CheckPoint_Mesh")) {
    auto* mr = o->get<MeshRenderer>();
    if (!mr) r.fail("CheckPoint_Mesh", "object \"" + o->name + "\" has no MeshRenderer");
    CheckPoint_Mesh.push_back(mr);
  }
  Signal_on = r.asset<Material>("Signal_on");
  Light_on_off = r.objects("Light_on_off");
  if (!Light_on_off.empty() && Light_on_off.size() != 2)
    r.fail("Light_on_off", "needs two objects (off, on), got " + std::to_string(Light_on_off.size()));
  checkpoint_id = r.integer("checkpoint_id", checkpoint_id);
  // The count starts at 0 and goes up, so a negative id could never match it.
  if (checkpoint_id < 0) r.fail("checkpoint_id", "must be 0 or more");
}

void CheckPoint::start() {
  if (Light_on_off.size() == 2) {
    Light_on_off[0]->setActive(true);
    Light_on_off[1]->setActive(false);
  }
}

void CheckPoint::onTriggerEnter(const Contact& c) {
  if (!c.other || c.other->tag != tagToCheck) return;
  // A crashed bike rolling on through a checkpoint has not reached it: the
  // continue puts the rider back at the last checkpoint ridden to.
  if (Crashbike* cb = Crashbike::Instant.get(); cb && cb->Iscrashed) return;
  lastPointpos = object().position();
  for (MeshRenderer* mr : CheckPoint_Mesh)
    if (mr && Signal_on) mr->setMaterial(Signal_on);
  xvalue = MiniMapScript::x;
  if (Light_on_off.size() == 2) {
    Light_on_off[0]->setActive(false);
    Light_on_off[1]->setActive(true);
  }
  if (SoundManager* sm = SoundManager::Instance.get()) sm->CheckPointSound();
  // The count moves only for the next checkpoint in order: at count 1, id 1 makes it 2, while id 0
  // or id 3 leaves it at 1.
  if (checkpoint_id == checkpointcount) checkpointcount = checkpoint_id + 1;
}

void CheckPoint::Reset() {
  Settings& st = settings();
  // Bike index 0 gives "Bikes/Ready_Trials_Bike0".
  const std::string path = "Bikes/Ready_Trials_Bike" + std::to_string(st.getInt(keys::BikeIndex));
  Object* bike = nullptr;
  try {
    bike = instantiate(path);
  } catch (const TemplateError& e) {
    log::error(std::string("CheckPoint.Reset: the bike cannot be spawned: ") + e.what());
    // Clear the reference so that moto does not keep naming a bike from an earlier spawn.
    moto = nullptr;
    return;
  }
  moto = bike;
  if (checkpointcount == 0) return;  // the template's placement: the track start
  // The new bike's own z is passed in from where the template placed it.
  Vec3 p = respawnPosition(st.getInt(keys::Levels), checkpointcount, lastPointpos, bike->position().z);
  bike->setPosition(p);
}

}  // namespace rf::game
