// FirebaseMessaging: subscription once, messages, links, the token setting.
#include "game/services/firebase_messaging.h"

#include "engine/core/log.h"
#include "engine/device/device.h"
#include "game/services/firebase_initialize.h"

namespace rf::game {

using namespace sdk::services;

void FirebaseMessaging::start() {
  // start() may run again for the same component; the flag lives in the shared state, so handlers
  // that are already subscribed are not added a second time.
  if (state_->inited) return;
  FirebaseInitialize* services = FirebaseInitialize::inistance();
  if (!services) {
    log::error("FirebaseMessaging: no FirebaseInitialize is loaded, so messaging is not started");
    return;
  }
  if (services->isInitialized()) {
    InitializeFirebase();
    return;
  }
  // The state's address is the key that the removals below look up, so add and remove must use the
  // same pointer. The lambda holds its own shared_ptr, which keeps the state alive for a callback
  // that runs after the component is gone.
  FirebaseInitialize::addOnFirebaseInitialize(state_.get(), [state = state_] { initializeFirebase(state); });
  // The start-up event may have fired between the check and the add.
  if (services->isInitialized()) InitializeFirebase();
}

void FirebaseMessaging::InitializeFirebase() {
  initializeFirebase(state_);
}

void FirebaseMessaging::initializeFirebase(const std::shared_ptr<State>& state) {
  FirebaseInitialize::removeOnFirebaseInitialize(state.get());
  // start() and the start-up event can both arrive here, even at the same moment; exchange(true)
  // lets one through and turns the other back.
  if (state->destroyed || state->inited.exchange(true)) return;
  Ref<FirebaseMessaging> owner = state->owner;
  state->messageSubscription = messaging::addMessageReceived([owner](const MessageReceivedEventArgs& e) {
    if (FirebaseMessaging* m = owner.get()) m->OnMessageReceived(e);
  });
  state->tokenSubscription = messaging::addTokenReceived([owner](const TokenReceivedEventArgs& e) {
    if (FirebaseMessaging* m = owner.get()) m->OnTokenReceived(e);
  });
  log::info("Messaging initialized");
}

void FirebaseMessaging::onDestroy() {
  // Set before the removal, so a start-up callback already on its way that checks the flag after
  // this returns without subscribing.
  state_->destroyed = true;
  FirebaseInitialize::removeOnFirebaseInitialize(state_.get());
  // Taking the id and leaving 0 means each subscription is removed at most once; 0 stands for
  // "none made".
  if (int id = state_->messageSubscription.exchange(0)) messaging::removeMessageReceived(id);
  if (int id = state_->tokenSubscription.exchange(0)) messaging::removeTokenReceived(id);
}

void FirebaseMessaging::OnMessageReceived(const MessageReceivedEventArgs& e) {
  log::info("Received a new message");
  const Message& m = e.message;
  if (m.notification && m.notification->android)
    log::info("android channel_id: " + log::printable(m.notification->android->channelId));
  for (const auto& [key, value] : m.data) {
    if (key != "link") continue;
    if (device::isSafeAddress(value))
      device::openURL(value);
    else
      log::warning("Push message link refused (only http and https addresses are opened): \"" +
                   log::printable(value) + "\"");
    // Stops at the first "link" entry even when it was refused: with an ftp link followed by an
    // https link, nothing opens.
    break;
  }
}

void FirebaseMessaging::OnTokenReceived(const TokenReceivedEventArgs&) {
  log::info("Received a registration token");  // the token itself stays out of the log
}

void FirebaseMessaging::ToggleTokenOnInit() {
  bool enabled = !messaging::tokenRegistrationOnInitEnabled();
  messaging::setTokenRegistrationOnInitEnabled(enabled);
  log::info(std::string("Set TokenRegistrationOnInitEnabled to ") + (enabled ? "True" : "False"));
}

void FirebaseMessaging::DebugLog(std::string s) {
  log::info(s);
}

}  // namespace rf::game
