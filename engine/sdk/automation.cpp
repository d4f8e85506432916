// The options and automation commands that set what the SDK stand-ins do:
// --offline, --ads nofill, `network`, `ads`, `services` and `push`.
#include <map>

#include "engine/automation/script.h"
#include "engine/device/device.h"
#include "engine/sdk/sdk.h"
#include "engine/sdk/services.h"

namespace rf::sdk {
namespace {

const std::map<std::string, Format>& formats() {
  static const std::map<std::string, Format> m = {
      {"banner", Format::Banner},     {"interstitial", Format::Interstitial},
      {"rewarded", Format::Rewarded}, {"appopen", Format::AppOpen},
      {"native", Format::Native},     {"fallback", Format::Fallback},
  };
  return m;
}

std::string adsCommand(const std::vector<std::string>& a) {
  if (a.size() != 2) return "expected FORMAT fill|nofill|fail or video watch|skip";
  // "video" is handled before the table lookup because it is not a format name and takes its own
  // pair of values.
  if (a[0] == "video") {
    if (a[1] != "watch" && a[1] != "skip") return "expected watch or skip, not \"" + a[1] + "\"";
    setVideoWatched(a[1] == "watch");
    return "";
  }
  // For {"rewarded", "nofill"} the lookup gives Format::Rewarded, whose outcome becomes NoFill. An
  // unknown format or value returns before any outcome is set.
  auto f = formats().find(a[0]);
  if (f == formats().end())
    return "unknown format \"" + a[0] + "\" (banner, interstitial, rewarded, appopen, native, fallback)";
  if (a[1] == "fill")
    setOutcome(f->second, Outcome::Fill);
  else if (a[1] == "nofill")
    setOutcome(f->second, Outcome::NoFill);
  else if (a[1] == "fail")
    setOutcome(f->second, Outcome::Fail);
  else
    return "expected fill, nofill or fail, not \"" + a[1] + "\"";
  return "";
}

std::string servicesCommand(const std::vector<std::string>& a) {
  if (a.size() != 1) return "expected one status";
  auto s = services::parseStatus(a[0]);
  if (!s)
    return "unknown status \"" + a[0] +
           "\" (available, disabled, invalid, missing, permission, updaterequired, updating, other)";
  services::setNextStatus(*s);
  return "";
}

std::string pushCommand(const std::vector<std::string>& a) {
  services::Message m;
  for (const std::string& kv : a) {
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". "k=" is accepted
    // with an empty value, while "=v" is refused.
    size_t eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) return "\"" + kv + "\" is not KEY=VALUE";
    std::string key = kv.substr(0, eq), value = kv.substr(eq + 1);
    if (key == "channel") {
      // The notification part exists only if a channel was given. A second channel argument
      // replaces the first.
      if (!m.notification) m.notification.emplace();
      m.notification->android = services::AndroidNotificationParams{value};
    } else {
      m.data.emplace_back(std::move(key), std::move(value));
    }
  }
  // Delivery waits until every argument has parsed, so one bad argument means nothing is sent.
  services::messaging::deliver(std::move(m));
  return "";
}

}  // namespace

void configure(bool offline, bool noFill) {
  if (offline) device::setInternetReachable(false);
  // A false switch leaves the current setting alone; it does not restore fill or the connection.
  if (noFill)
    for (auto& [name, f] : formats()) setOutcome(f, Outcome::NoFill);
}

void installAutomation() {
  auto& h = automation::hooks();
  h.ads = adsCommand;
  h.services = servicesCommand;
  h.push = pushCommand;
  h.network = [](bool online) {
    device::setInternetReachable(online);
    return std::string();
  };
}

}  // namespace rf::sdk
