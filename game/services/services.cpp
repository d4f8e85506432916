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
      .method("ToggleTokenOnInit", &FirebaseMessaging::ToggleTokenOnInit)
      .method("DebugLog", &FirebaseMessaging::DebugLog);
}

Object* addServicesToSplash() {
  Object* o = Engine::get().create("FirebaseServices");
  o->add<FirebaseInitialize>();
  o->add<FirebaseMessaging>();
  return o;
}

}  // namespace rf::game
