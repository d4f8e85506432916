// The app-services SDK stand-in.
#include "engine/sdk/services.h"

#include <map>
#include <mutex>

#include "engine/sdk/jobs.h"
#include "engine/sdk/sdk.h"

namespace rf::sdk::services {
namespace {

using detail::On;
using detail::schedule;

// Simulates the dependency check and push messaging on top of the SDK's job scheduler. Each
// operation records or reads what it needs in one shared state under its mutex, then schedules a
// job that calls the game's handlers: checks on the worker thread, messages and tokens on the main
// thread. Handlers are copied out and called with the mutex released, so they may subscribe,
// unsubscribe or send from inside a call. Messages that find no handler wait in the state until
// the first one is added.
struct State {
  std::mutex mutex;
  DependencyStatus next = DependencyStatus::Available;
  int checks = 0;
  // Shared by message and token handlers. It is not set back on reset, so an id from before a
  // reset cannot remove a handler added after it.
  int nextId = 1;
  std::map<int, messaging::MessageHandler> messageHandlers;  // by id: subscription order
  std::map<int, messaging::TokenHandler> tokenHandlers;
  std::vector<Message> waiting;  // arrived while nobody listened
  bool tokenOnInit = true;
  // Tokens handed out so far; it numbers them, so the first ends in 1 and the second in 2.
  int tokens = 0;
};
State& state() {
  static State s;
  return s;
}

struct Word {
  const char* word;
  DependencyStatus status;
  const char* name;
};
// Serves both directions: parseStatus() goes from the word to the status, statusName() from the
// status to the name. A new status needs a row here, or its name comes out as "UnavailableOther".
constexpr Word kWords[] = {
    {"available", DependencyStatus::Available, "Available"},
    {"disabled", DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {"invalid", DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {"missing", DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {"permission", DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {"updaterequired", DependencyStatus::UnavailableUpdaterequired, "UnavailableUpdaterequired"},
    {"updating", DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {"other", DependencyStatus::UnavailableOther, "UnavailableOther"},
};

// Runs on the main thread: hands `m` to every message handler subscribed now.
void dispatch(const Message& m) {
  // Works on a copy, so a handler removed by an earlier one during this message is still called,
  // and one added meanwhile is not. Ids only grow, which makes the map's order the subscription
  // order.
  std::vector<messaging::MessageHandler> handlers;
  {
    std::lock_guard lock(state().mutex);
    for (auto& [id, h] : state().messageHandlers) handlers.push_back(h);
  }
  MessageReceivedEventArgs e{m};
  for (auto& h : handlers) h(e);
}

}  // namespace

const char* statusName(DependencyStatus s) {
  for (const Word& w : kWords)
    if (w.status == s) return w.name;
  return "UnavailableOther";
}

std::optional<DependencyStatus> parseStatus(const std::string& word) {
  // The match is exact, including case; an unknown word gives nullopt.
  for (const Word& w : kWords)
    if (word == w.word) return w.status;
  return std::nullopt;
}

void setNextStatus(DependencyStatus s) {
  std::lock_guard lock(state().mutex);
  state().next = s;
}

DependencyStatus nextStatus() {
  std::lock_guard lock(state().mutex);
  return state().next;
}

int checksStarted() {
  std::lock_guard lock(state().mutex);
  return state().checks;
}

void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
  DependencyStatus result;
  {
    std::lock_guard lock(state().mutex);
    ++state().checks;
    // Taken now and not when the job runs, so a setNextStatus() during the delay affects later
    // checks only.
    result = state().next;
  }
  schedule(kLoadDelay, On::Worker, [continuation = std::move(continuation), result] {
    // An empty continuation is allowed; the check has still been counted.
    if (continuation) continuation(result);
  });
}

namespace messaging {

int addMessageReceived(MessageHandler handler) {
  std::vector<Message> waiting;
  int id;
  {
    std::lock_guard lock(state().mutex);
    id = state().nextId++;
    state().messageHandlers.emplace(id, std::move(handler));
    // Adding the handler and taking the kept messages happen under one lock, so each kept message
    // is scheduled once, by the first handler to arrive.
    waiting.swap(state().waiting);
  }
  // Jobs with equal due times run in scheduling order, which keeps the messages in order of
  // arrival. Handlers added before the next frame get them too, because dispatch() reads the list
  // when it runs.
  for (Message& m : waiting) schedule(0, On::Main, [m = std::move(m)] { dispatch(m); });
  return id;
}

void removeMessageReceived(int id) {
  std::lock_guard lock(state().mutex);
  // An unknown id does nothing.
  state().messageHandlers.erase(id);
}

int addTokenReceived(TokenHandler handler) {
  int id;
  bool sendToken;
  {
    std::lock_guard lock(state().mutex);
    id = state().nextId++;
    state().tokenHandlers.emplace(id, std::move(handler));
    // Decided when the handler is added: switching registration off later does not take back a
    // scheduled token, and switching it on sends none to handlers already there.
    sendToken = state().tokenOnInit;
  }
  if (sendToken) {
    schedule(0, On::Main, [id] {
      TokenHandler h;
      std::string token;
      {
        std::lock_guard lock(state().mutex);
        // Looked up again by id, since the handler may have been removed before this frame; in
        // that case no token number is used up.
        auto it = state().tokenHandlers.find(id);
        if (it == state().tokenHandlers.end()) return;
        h = it->second;
        token = "stand-in-registration-token-" + std::to_string(++state().tokens);
      }
      h(TokenReceivedEventArgs{token});
    });
  }
  return id;
}

void removeTokenReceived(int id) {
  std::lock_guard lock(state().mutex);
  state().tokenHandlers.erase(id);
}

size_t messageSubscribers() {
  std::lock_guard lock(state().mutex);
  return state().messageHandlers.size();
}

size_t tokenSubscribers() {
  std::lock_guard lock(state().mutex);
  return state().tokenHandlers.size();
}

bool tokenRegistrationOnInitEnabled() {
  std::lock_guard lock(state().mutex);
  return state().tokenOnInit;
}

void setTokenRegistrationOnInitEnabled(bool enabled) {
  std::lock_guard lock(state().mutex);
  state().tokenOnInit = enabled;
}

void deliver(Message message) {
  {
    std::lock_guard lock(state().mutex);
    // The check and the storing share one lock, so a handler cannot be added in between and miss
    // the message.
    if (state().messageHandlers.empty()) {
      state().waiting.push_back(std::move(message));
      return;
    }
  }
  schedule(0, On::Main, [m = std::move(message)] { dispatch(m); });
}

}  // namespace messaging
}  // namespace rf::sdk::services

namespace rf::sdk::detail {

void resetServices() {
  auto& s = services::state();
  std::lock_guard lock(s.mutex);
  s.next = services::DependencyStatus::Available;
  s.checks = 0;
  s.messageHandlers.clear();
  s.tokenHandlers.clear();
  s.waiting.clear();
  s.tokenOnInit = true;
  // Numbering starts over, so the next token ends in 1 again.
  s.tokens = 0;
}

}  // namespace rf::sdk::detail
