// FirebaseInitialize: the repeated dependency check and the start-up event.
#include "game/services/firebase_initialize.h"

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace rf::game {
namespace {

constexpr double kRecheckSeconds = 10;

struct Callback {
  const void* owner;
  InitializeAction action;
};
using Callbacks = std::vector<Callback>;

// The start-up event: an immutable list, swapped as a whole.
std::atomic<std::shared_ptr<const Callbacks>>& onInitialize() {
  static std::atomic<std::shared_ptr<const Callbacks>> list{std::make_shared<const Callbacks>()};
  return list;
}

template <class Edit>
void replaceCallbacks(Edit edit) {
  auto& list = onInitialize();
  std::shared_ptr<const Callbacks> old = list.load();
  for (;;) {
    auto next = std::make_shared<Callbacks>(*old);
    edit(*next);
    if (list.compare_exchange_weak(old, std::shared_ptr<const Callbacks>(std::move(next)))) return;
  }
}

void fireOnInitialize() {
  std::shared_ptr<const Callbacks> now = onInitialize().load();
  for (const Callback& c : *now) c.action();
}

}  // namespace

void FirebaseInitialize::addOnFirebaseInitialize(const void* owner, InitializeAction action) {
  replaceCallbacks([&](Callbacks& c) { c.push_back({owner, action}); });
}

void FirebaseInitialize::removeOnFirebaseInitialize(const void* owner) {
  replaceCallbacks(
      [&](Callbacks& c) { std::erase_if(c, [&](const Callback& x) { return x.owner == owner; }); });
}

size_t FirebaseInitialize::onFirebaseInitializeCount() {
  return onInitialize().load()->size();
}

FirebaseInitialize* FirebaseInitialize::inistance() {
  if (!sInstance) sInstance = Engine::get().findObjectOfType<FirebaseInitialize>();
  return sInstance.get();
}

void FirebaseInitialize::awake() {
  sInstance = this;
  lastCheckTime = Time::unscaledTime() + kRecheckSeconds;
  if (!object().parent()) object().keepAcrossScenes();
}

void FirebaseInitialize::start() {
  sInstance = this;
  Inisialize();
}

void FirebaseInitialize::update() {
  if (isInitialized()) return;
  double now = Time::unscaledTime();
  if (now > lastCheckTime) {
    lastCheckTime = now + kRecheckSeconds;
    Inisialize();
  }
}

void FirebaseInitialize::Inisialize() {
  sdk::services::checkAndFixDependenciesAsync([status = status_](DependencyStatus result) {
    // On the SDK's worker thread. The first "available" stays.
    DependencyStatus seen = status->load();
    do {
      if (seen == DependencyStatus::Available) return;
    } while (!status->compare_exchange_weak(seen, result));
    if (result != DependencyStatus::Available) {
      log::error(std::string("Could not resolve all app-services dependencies: ") +
                 sdk::services::statusName(result));
      return;
    }
    fireOnInitialize();
  });
}

}  // namespace rf::game
