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

// One version of the start-up event's list. A version is never changed once
// published; replaced versions are kept on a retired stack until the process
// ends, so a thread still walking one is safe (the list changes a few times
// per process).
struct Callbacks {
  std::vector<Callback> items;
  Callbacks* retiredNext = nullptr;
};

std::atomic<Callbacks*>& current() {
  static std::atomic<Callbacks*> list{new Callbacks};
  return list;
}

std::atomic<Callbacks*>& retired() {
  static std::atomic<Callbacks*> stack{nullptr};
  return stack;
}

void retire(Callbacks* old) {
  Callbacks* top = retired().load(std::memory_order_relaxed);
  do old->retiredNext = top;
  while (!retired().compare_exchange_weak(top, old, std::memory_order_release, std::memory_order_relaxed));
}

// Publishes an edited copy of the list with a compare-and-swap, retried until
// no other thread replaced the list in between.
template <class Edit>
void replaceCallbacks(Edit edit) {
  Callbacks* old = current().load(std::memory_order_acquire);
  for (;;) {
    auto* next = new Callbacks{old->items, nullptr};
    edit(next->items);
    if (current().compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
      retire(old);
      return;
    }
    delete next;
  }
}

void fireOnInitialize() {
  const Callbacks* now = current().load(std::memory_order_acquire);
  for (const Callback& c : now->items) c.action();
}

}  // namespace

void FirebaseInitialize::addOnFirebaseInitialize(const void* owner, InitializeAction action) {
  replaceCallbacks([&](std::vector<Callback>& c) { c.push_back({owner, action}); });
}

void FirebaseInitialize::removeOnFirebaseInitialize(const void* owner) {
  replaceCallbacks([&](std::vector<Callback>& c) {
    std::erase_if(c, [&](const Callback& x) { return x.owner == owner; });
  });
}

size_t FirebaseInitialize::onFirebaseInitializeCount() {
  return current().load(std::memory_order_acquire)->items.size();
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
