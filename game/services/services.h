// The app-services folder: its components and the object the splash scene
// carries for them.
#pragma once

namespace rf {
class Object;
}

namespace rf::game {

// Registers FirebaseInitialize and FirebaseMessaging (with the handlers
// ToggleTokenOnInit and DebugLog).
void registerServicesComponents();

// Creates the root object "FirebaseServices" carrying FirebaseInitialize and
// FirebaseMessaging; it survives scene loads. For the splash scene builder:
// when the object is there already (the splash loaded again) it is returned.
Object* addServicesToSplash();

}  // namespace rf::game
