// The app-services SDK stand-in: the asynchronous check-and-fix of its
// dependencies and the messaging service (push messages, the registration
// token, token registration at start-up).
//
// Contract (timing as in sdk.h):
// - checkAndFixDependenciesAsync() reports, kLoadDelay later and on the SDK
//   worker thread, the status that setNextStatus (the automation command
//   `services STATUS`) had set when the check started; available unless told
//   otherwise. Several checks may be in flight at once.
// - Messaging notifications run on the main thread at the next frame, in
//   subscription order. Subscribing and unsubscribing are safe from any
//   thread. A push message that arrives while nobody listens for messages is
//   kept and delivered once somebody does. A token handler added while token
//   registration at start-up is enabled (the default) receives the
//   registration token at the next frame.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rf::sdk::services {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* statusName(DependencyStatus s);  // "Available", "UnavailableMissing", ...
// The automation words: available, disabled, invalid, missing, permission,
// updaterequired, updating, other.
std::optional<DependencyStatus> parseStatus(const std::string& word);

void setNextStatus(DependencyStatus s);
DependencyStatus nextStatus();
void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation);
// Checks started so far (tests).
int checksStarted();

struct AndroidNotificationParams {
  std::string channelId;
};
struct Notification {
  std::string title, body;
  std::optional<AndroidNotificationParams> android;
};
struct Message {
  std::optional<Notification> notification;
  std::vector<std::pair<std::string, std::string>> data;  // in the order sent
};
struct MessageReceivedEventArgs {
  Message message;
};
struct TokenReceivedEventArgs {
  std::string token;
};

namespace messaging {

using MessageHandler = std::function<void(const MessageReceivedEventArgs&)>;
using TokenHandler = std::function<void(const TokenReceivedEventArgs&)>;

int addMessageReceived(MessageHandler handler);  // returns an id for remove
void removeMessageReceived(int id);
int addTokenReceived(TokenHandler handler);
void removeTokenReceived(int id);
size_t messageSubscribers();
size_t tokenSubscribers();

bool tokenRegistrationOnInitEnabled();
void setTokenRegistrationOnInitEnabled(bool enabled);

// A push message arrives.
void deliver(Message message);

}  // namespace messaging
}  // namespace rf::sdk::services
