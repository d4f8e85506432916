// Hands a primary-SDK event, raised on the SDK's worker thread, to a
// handler on the main thread through the SDK's main-thread queue. The ad that
// raised it is kept alive until the handler has run; a handler whose owner
// has been destroyed by then is skipped.
#pragma once

#include <memory>

#include "engine/core/ref.h"
#include "engine/sdk/ads.h"

namespace rf::game {

// For a component (or any Lifetime): skipped once `target` is destroyed.
template <class T, class Args>
auto onMainThread(T* target, void (T::*handler)(sdk::ads::Ad&, const Args&)) {
  Ref<T> ref(target);
  return [ref, handler](sdk::ads::Ad& sender, const Args& e) {
    sdk::post([ref, handler, keep = sender.shared_from_this(), e] {
      if (T* t = ref.get()) (t->*handler)(*keep, e);
    });
  };
}

// For a plain object owned by a shared_ptr: skipped once it is gone.
template <class T, class Args>
auto onMainThread(std::weak_ptr<T> target, void (T::*handler)(sdk::ads::Ad&, const Args&)) {
  return [target, handler](sdk::ads::Ad& sender, const Args& e) {
    sdk::post([target, handler, keep = sender.shared_from_this(), e] {
      if (auto t = target.lock()) (t.get()->*handler)(*keep, e);
    });
  };
}

}  // namespace rf::game
