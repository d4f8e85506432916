// Registration of the ad components, and the splash and banner-slot objects.
#include "game/ads/ads.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"
#include "game/ads/admob_native_ad.h"
#include "game/ads/ads_manager.h"
#include "game/ads/initialize_ads_manager.h"
#include "game/ads/placements.h"

namespace rf::game {

// Registers the ad component types with the engine's registry and builds the objects that carry
// them. The splash path creates the start-up object first, then a native-ad card and a separate
// holder whose component is wired to the card's parts. The banner path gives a screen one child
// object with the component for the chosen slot. No ad is requested directly here; the attached
// components do their work through their own hooks.
void registerAdsComponents() {
  // ShowRewardBasedVideo is the one handler in this chain that takes an argument, the int reward
  // code; the others take none.
  Registry::add<AdsManager>("AdsManager")
      .method<&AdsManager::InitializeAds>()
      .method<&AdsManager::ShowBannerTop>()
      .method<&AdsManager::ShowAdaptiveBannerTop>()
      .method<&AdsManager::ShowBannerRectangle>()
      .method<&AdsManager::HideAdmobBannerTop>()
      .method<&AdsManager::HideAdaptiveBannerTop>()
      .method<&AdsManager::HideAdmobBannerRectangle>()
      .method<&AdsManager::HideAllBannerAds>()
      .method<&AdsManager::DestroyAdmobBannerTop>()
      .method<&AdsManager::DestroyAdaptiveBannerTop>()
      .method<&AdsManager::DestroyAdmobRectangle>()
      .method<&AdsManager::ShowInterstitial>()
      .method<&AdsManager::HideInterstitial>()
      .method<&AdsManager::DestroyInterstitial>()
      .method<&AdsManager::ShowRewardBasedVideo>()
      .method<&AdsManager::GiveReward>()
      .method<&AdsManager::LoadFallbackAD>()
      .method<&AdsManager::ShowFallbackAds>()
      .method<&AdsManager::ShowFallbackRewardedVideo>()
      .method<&AdsManager::ShowAppOpen>();
  Registry::add<InitializeAdsManager>("InitializeAdsManager");
  Registry::add<AdPanelGameplay>("AdPanelGameplay");
  Registry::add<ShowRectBanner>("ShowRectBanner").method<&ShowRectBanner::ShowRect>();
  Registry::add<AdaptiveBanner>("AdaptiveBanner").method<&AdaptiveBanner::ShowAdaptive>();
  Registry::add<AdmobNativeAD>("AdmobNativeAD");
}

namespace {

const Color kPanel{0.96f, 0.96f, 0.93f, 0.97f};
const Color kInk{0.12f, 0.12f, 0.14f, 1};
const Color kAccent{0.1f, 0.55f, 0.25f, 1};

}  // namespace

Object* addAdObjectsToSplash(Object* loadingPanel) {
  Engine& e = Engine::get();
  // Created before the null check, so a missing loading panel costs only the native-ad card and
  // its component, not this object.
  e.create("InitializeAdsManager")->add<InitializeAdsManager>()->useTestUnits();
  if (!loadingPanel) {
    log::error("addAdObjectsToSplash: no loading panel to hold the native-ad panel");
    return nullptr;
  }
  // A card at the bottom of the loading panel: icon on the left, headline and
  // advertiser beside it, the call to action on the right, the ad-choices
  // logo in the top-right corner and an "Ad" badge in the top-left.
  Object* panel = ui::makeRect(loadingPanel, "NativeAdPanel", {0.5f, 0}, {0, 78}, {620, 130});
  panel->add<Image>()->setColor(kPanel);
  panel->get<Image>()->setShape(Shape::RoundedRect);
  // The icon sits below and right of the badge's corner, clear of it.
  Image* icon = ui::makeImage(panel, "NativeAdIcon", {0, 0.5f}, {86, -10}, {86, 86}, Color::white());
  Image* choices = ui::makeImage(panel, "NativeAdChoices", {1, 1}, {-16, -16}, {24, 24}, Color::white());
  ui::makeText(panel, "NativeAdBadge", "Ad", {0, 1}, {22, -14}, {36, 22}, 18, kAccent);
  // With offsets measured to centres, the icon spans x 43 to 129, this text 150 to 450 and the
  // call-to-action box 475 to 605 of the card's 620, so widening one means moving its neighbours.
  Text* headline = ui::makeText(panel, "NativeAdHeadline", "", {0, 0.5f}, {300, 22}, {300, 44}, 30, kInk,
                                TextAnchor::MiddleLeft);
  Text* advertiser = ui::makeText(panel, "NativeAdAdvertiser", "", {0, 0.5f}, {300, -24}, {300, 36}, 22, kInk,
                                  TextAnchor::MiddleLeft);
  Image* cta = ui::makeImage(panel, "NativeAdCallToActionBox", {1, 0.5f}, {-80, -10}, {130, 56}, kAccent,
                             Shape::RoundedRect);
  // Parented to the box and of the same size, so the label follows the box when it is moved.
  Text* ctaText =
      ui::makeText(&cta->object(), "NativeAdCallToAction", "", {0.5f, 0.5f}, {0, 0}, {130, 56}, 26);

  // Its creation hook hides the panel, so the fields are set before it runs.
  Object* holder = e.create("AdmobNativeAD");
  // Deactivated before the component is added, which holds the hook back while adNativePanel and
  // the other pointers are still null.
  holder->setActive(false);
  auto* native = holder->add<AdmobNativeAD>();
  native->adNativePanel = panel;
  native->adIcon = icon;
  native->adChoices = choices;
  native->adHeadline = headline;
  native->adAdvertiser = advertiser;
  // The component receives the label, not the coloured box around it.
  native->adCallToAction = ctaText;
  // Activation lets the hook run with every field set. The component sits on this holder rather
  // than on the card, so hiding the card leaves active the object whose per-frame step shows it
  // later.
  holder->setActive(true);
  return panel;
}

Object* addBannerSlot(Object* screen, BannerSlot slot) {
  Engine& e = Engine::get();
  switch (slot) {
    case BannerSlot::Small: {
      Object* o = e.create("SmallBannerSlot", screen);
      o->add<AdPanelGameplay>();
      return o;
    }
    case BannerSlot::Rectangle: {
      Object* o = e.create("RectBannerSlot", screen);
      o->add<ShowRectBanner>();
      return o;
    }
    case BannerSlot::Adaptive: {
      Object* o = e.create("AdaptiveBannerSlot", screen);
      o->add<AdaptiveBanner>();
      return o;
    }
  }
  // Reached only when slot holds a value outside the three enumerators; no object has been created
  // then.
  return nullptr;
}

}  // namespace rf::game
