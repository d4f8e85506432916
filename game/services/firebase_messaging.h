// FirebaseMessaging: push messaging. At its first frame it subscribes to the
// messaging service's message and token notifications, at once when the
// app-services start-up has passed, otherwise when its start-up event fires.
// It subscribes once; a message's first "link" entry is opened when it is an
// http or https address (any other link is logged as refused); the
// registration token is never logged, shown or stored.
//
// Threads: the subscription may run on the SDK's worker thread (the start-up
// event's), so it works on a shared state of atomics rather than on the
// component, which may be gone by then. Notifications arrive on the main
// thread and reach the component only while it exists.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/sdk/services.h"

namespace rf::game {

class FirebaseMessaging : public Component {
 public:
  FirebaseMessaging() { state_->owner = this; }
  virtual void OnMessageReceived(const sdk::services::MessageReceivedEventArgs& e);
  virtual void OnTokenReceived(const sdk::services::TokenReceivedEventArgs& e);
  // Switches the SDK's token registration at start-up on or off.
  void ToggleTokenOnInit();
  void DebugLog(std::string s);
  // The message and token handlers are subscribed.
  bool inited() const { return state_->inited.load(); }

  void start() override;
  void onDestroy() override;

 protected:
  struct State {
    std::atomic<bool> inited{false};
    std::atomic<bool> destroyed{false};
    std::atomic<int> messageSubscription{0}, tokenSubscription{0};
    Ref<FirebaseMessaging> owner;  // set at construction; dereferenced on the main thread only
  };

 private:
  void InitializeFirebase();
  static void initializeFirebase(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace rf::game
