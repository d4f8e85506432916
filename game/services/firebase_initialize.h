// FirebaseInitialize: starts the app-services SDK. It runs the SDK's
// dependency check at its first frame, repeats it every 10 s of unscaled
// time (also while the time scale is 0) until a check reports available, and
// then fires the process-wide start-up event OnFirebaseInitialize once. Its
// object survives scene loads.
//
// Threads: a check's continuation runs on the SDK's worker thread. It writes
// the status atomically, and the first "available" wins: a later check cannot
// overwrite it, so the start-up event fires once. The event's callback list is
// replaced as a whole on every add and remove by an atomic compare-and-swap,
// so adds and removes from several threads lose nothing; its callbacks may
// run on the worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "engine/sdk/services.h"

namespace rf::game {

using InitializeAction = std::function<void()>;

class FirebaseInitialize : public Component {
 public:
  using DependencyStatus = sdk::services::DependencyStatus;

  static inline Ref<FirebaseInitialize> sInstance;
  double lastCheckTime = 0;  // seconds of unscaled time: when the next re-check is due

  // sInstance; when it is absent, the first shown FirebaseInitialize, stored
  // (nullptr when there is none).
  static FirebaseInitialize* inistance();
  static void setInistance(FirebaseInitialize* value) { sInstance = value; }

  // OnFirebaseInitialize: callbacks keyed by their owner, called in the order
  // added once the dependency check has passed. Safe from any thread.
  static void addOnFirebaseInitialize(const void* owner, InitializeAction action);
  static void removeOnFirebaseInitialize(const void* owner);
  static size_t onFirebaseInitializeCount();

  // The result of the latest check (unavailable, other, until one ends).
  DependencyStatus dependencyStatus() const { return status_->load(); }
  bool isInitialized() const { return dependencyStatus() == DependencyStatus::Available; }

  void awake() override;
  void start() override;
  void update() override;

 private:
  void Inisialize();
  // Shared with the checks in flight, which may end after this component.
  std::shared_ptr<std::atomic<DependencyStatus>> status_ =
      std::make_shared<std::atomic<DependencyStatus>>(DependencyStatus::UnavailableOther);
};

}  // namespace rf::game
