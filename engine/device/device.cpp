// Device services: desktop Linux opens addresses with xdg-open, Android (and
// any other platform) through SDL_OpenURL.
#include "engine/device/device.h"

#if defined(__linux__) && !defined(__ANDROID__)
// Answers requests to open a web address, read the network state and quit, using two flags and a
// list shared by the whole process. An address passes the check, is added to the list and logged,
// and goes to the system's opener only once launching has been switched on, which it is not at
// start. Reachability is a flag that callers set; nothing here probes a network.
#define RF_XDG_OPEN 1
#include <spawn.h>
#include <sys/wait.h>
#else
#include <SDL.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/settings.h"

#ifdef RF_XDG_OPEN
extern char** environ;
#endif

namespace rf::device {
namespace {
bool gReachable = true;
bool gLaunch = false;
std::vector<std::string>& opened() {
  static std::vector<std::string> v;
  return v;
}
}  // namespace

Reachability internetReachability() {
  return gReachable ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable;
}

void setInternetReachable(bool reachable) {
  gReachable = reachable;
}

bool isSafeAddress(const std::string& url) {
  // Eight characters cover the longer of the two prefixes, and a shorter address just gives a
  // shorter copy.
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t rest;
  if (lower.rfind("https://", 0) == 0)
    rest = 8;
  else if (lower.rfind("http://", 0) == 0)
    rest = 7;
  else
    return false;
  if (url.size() <= rest || url.size() > 2048) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool openURL(const std::string& url) {
  if (!isSafeAddress(url)) {
    log::error("openURL refused \"" + url + "\": only http and https addresses are opened");
    return false;
  }
  // Recorded before any launch, so the list also holds addresses that were never launched or
  // failed to start.
  opened().push_back(url);
  log::info("openURL " + url);
  if (!gLaunch) return true;
#ifndef RF_XDG_OPEN
  if (SDL_OpenURL(url.c_str()) != 0) {
    log::warning(std::string("openURL: ") + SDL_GetError());
    return false;
  }
  return true;
#else
  pid_t pid;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    log::warning("openURL: xdg-open could not be started");
    return false;
  }
  // Reap it on a thread of its own: xdg-open hands the address to the
  // browser and exits, but not before this frame goes on.
  std::thread([pid] {
    int status;
    // A signal can interrupt the wait, so EINTR tries again; without a completed wait the exited
    // child would stay a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
#endif
}

const std::vector<std::string>& openedAddresses() {
  return opened();
}

void setLaunchBrowser(bool launch) {
  gLaunch = launch;
}

void quit() {
  settings().flush();
  log::info("application quit");
  Engine::get().requestQuit();
}

}  // namespace rf::device
