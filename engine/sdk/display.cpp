// What the ad SDK stand-ins put on screen, as UI on a canvas of their own
// ("AdsOverlay", drawn above every game canvas, kept across scene loads):
// - each banner on screen, at its anchor, labelled with its size and its ad
//   unit id (the game's unit ids name their format and tier), as the object
//   "AdBanner <unit id>";
// - the full-screen ad: a panel over the whole screen ("AdFullScreen") that
//   blocks the game's buttons, its title, the countdown ("AdCountdown") and
//   the close button ("AdCloseButton"), shown while pressing it would close
//   the ad.
// The overlay follows the SDK state at the start and at the end of every
// frame.
#include <map>

#include "engine/core/engine.h"
#include "engine/sdk/ads.h"
#include "engine/sdk/jobs.h"
#include "engine/sdk/overlay.h"
#include "engine/ui/ui.h"

namespace rf::sdk::detail {
namespace {

constexpr int kOverlayOrder = 10000;
// Density-independent pixels to canvas units: the stand-in screen of 853 x
// 480 dp fills the 1280 x 720 reference canvas.
constexpr float kUnitsPerDp = 1.5f;

Vec2 anchorOf(ads::AdPosition p) {
  switch (p) {
    case ads::AdPosition::Top:
      return {0.5f, 1};
    case ads::AdPosition::Bottom:
      return {0.5f, 0};
    case ads::AdPosition::TopLeft:
      return {0, 1};
    case ads::AdPosition::TopRight:
      return {1, 1};
    case ads::AdPosition::BottomLeft:
      return {0, 0};
    case ads::AdPosition::BottomRight:
      return {1, 0};
    case ads::AdPosition::Center:
      return {0.5f, 0.5f};
  }
  return {0.5f, 1};
}

std::string sizeLabel(const ads::AdSize& s) {
  std::string dims = std::to_string(s.width) + "x" + std::to_string(s.height);
  if (s.adaptive) return "Adaptive banner " + dims;
  if (s.width == 300 && s.height == 250) return "Medium rectangle " + dims;
  return "Banner " + dims;
}

struct Overlay {
  Ref<Object> root;
  Ref<Object> bannerLayer;  // below the full-screen panel, which is a later sibling
  std::map<const ads::BannerView*, std::pair<std::weak_ptr<ads::BannerView>, Ref<Object>>> banners;
  Ref<Object> fullScreen;
  Ref<Text> title, countdown;
  Ref<Object> closeButton;
};
Overlay& overlay() {
  static Overlay o;
  return o;
}

Object* rootObject() {
  Overlay& o = overlay();
  if (!o.root) {
    o.banners.clear();
    o.fullScreen = nullptr;
    Object* r = ui::makeCanvas("AdsOverlay", kOverlayOrder);
    r->keepAcrossScenes();
    o.root = r;
    o.bannerLayer = ui::makeStretch(r, "AdBanners");
  }
  return o.root.get();
}

Object* bannerObject(const std::shared_ptr<ads::BannerView>& b) {
  Overlay& o = overlay();
  auto it = o.banners.find(b.get());
  if (it != o.banners.end() && it->second.second && it->second.first.lock() == b)
    return it->second.second.get();
  rootObject();
  ads::AdSize size = b->size();
  Vec2 anchor = anchorOf(b->position());
  std::string name = "AdBanner " + (b->adUnitId().empty() ? std::string("(no unit id)") : b->adUnitId());
  Object* obj = ui::makeRect(overlay().bannerLayer.get(), name, anchor, {0, 0},
                             {size.width * kUnitsPerDp, size.height * kUnitsPerDp});
  obj->get<RectTransform>()->setPivot(anchor);
  Image* img = obj->add<Image>();
  img->setColor(Color{0.98f, 0.98f, 0.98f, 1});
  img->borderWidth = 3;
  img->borderColor = Color{0.2f, 0.5f, 0.95f, 1};
  Object* label = ui::makeStretch(obj, "AdBannerLabel", 6);
  Text* t = label->add<Text>();
  t->setText("Test ad: " + sizeLabel(size) + "\n" + b->adUnitId());
  t->fontSize = size.height >= 100 ? 30 : 22;
  t->setColor(Color{0.1f, 0.1f, 0.15f, 1});
  o.banners[b.get()] = {b, obj};
  return obj;
}

void buildFullScreen() {
  Overlay& o = overlay();
  Image* panel = ui::makePanel(rootObject(), "AdFullScreen", Color{0.05f, 0.05f, 0.08f, 0.97f});
  o.fullScreen = &panel->object();
  o.title = ui::makeText(&panel->object(), "AdTitle", "", {0.5f, 0.5f}, {0, 60}, {1000, 160}, 48);
  o.countdown = ui::makeText(&panel->object(), "AdCountdown", "", {0.5f, 0.5f}, {0, -80}, {800, 60}, 34,
                             Color{0.85f, 0.85f, 0.9f, 1});
  Button* close = ui::makeButton(&panel->object(), "AdCloseButton", "X", {1, 1}, {-50, -50}, {70, 70},
                                 Color{0.3f, 0.3f, 0.35f, 1});
  close->onClick.add([] { pressClose(); });
  o.closeButton = &close->object();
}

std::string countdownText(const FullScreen& f) {
  int secs = static_cast<int>(f.secondsLeft + 0.999);
  bool rewarded = f.kind == FullScreenKind::Rewarded || f.kind == FullScreenKind::FallbackRewarded;
  if (rewarded) return "Reward in " + std::to_string(secs) + " s (closing now skips it)";
  if (secs > 0) return "Close in " + std::to_string(secs) + " s";
  return "";
}

}  // namespace

void syncDisplay() {
  Overlay& o = overlay();
  auto onScreen = ads::bannersOnScreen();
  FullScreen f = fullScreen();
  if (!o.root && onScreen.empty() && f.kind == FullScreenKind::None) return;  // nothing shown yet

  // Banners: one object each, shown while the banner is on screen.
  std::map<const ads::BannerView*, bool> wanted;
  for (auto& b : onScreen) {
    wanted[b.get()] = true;
    bannerObject(b)->setActive(true);
  }
  for (auto it = o.banners.begin(); it != o.banners.end();) {
    auto& [view, obj] = it->second;
    if (!obj || view.expired()) {
      if (obj) Engine::get().destroy(obj.get());
      it = o.banners.erase(it);
      continue;
    }
    if (!wanted.count(it->first)) obj->setActive(false);
    ++it;
  }

  // The full-screen ad, drawn above the banners.
  if (f.kind == FullScreenKind::None) {
    if (o.fullScreen) o.fullScreen->setActive(false);
    return;
  }
  if (!o.fullScreen) buildFullScreen();
  o.fullScreen->setActive(true);
  if (Text* t = o.title.get())
    t->setText(std::string("Test ad: ") + fullScreenLabel(f.kind) + "\n" + f.adUnitId);
  if (Text* t = o.countdown.get()) t->setText(countdownText(f));
  if (Object* c = o.closeButton.get()) c->setActive(f.closable);
}

}  // namespace rf::sdk::detail
