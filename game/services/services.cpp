// Registration of the app-services components and their splash object.
#include "game/services/services.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "game/services/firebase_initialize.h"
#include "game/services/firebase_messaging.h"

namespace rf::game {

void registerServicesComponents() {
  Registry::add<FirebaseInitialize>("FirebaseInitialize");
  Registry::add<FirebaseMessaging>("FirebaseMessaging")
      .method<&FirebaseMessaging::ToggleTokenOnInit>()
      .method<&FirebaseMessaging::DebugLog>();
}

Object* addServicesToSplash() {
  // The object survives scene loads: the splash loaded again keeps it rather
  // than adding a second one, which would handle every push (and open its
  // link) twice.
  if (FirebaseInitialize* kept = FirebaseInitialize::inistance(); kept && !kept->object().destroyPending())
    return &kept->object();
  Object* o = Engine::get().create("FirebaseServices");
  o->add<FirebaseInitialize>();
  o->add<FirebaseMessaging>();
  return o;
}

}  // namespace rf::game
