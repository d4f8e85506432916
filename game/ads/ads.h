// The advertising folder: its components, and the objects the scene builders
// add for them.
//
// Where the placements go (each on a banner slot of its own, see
// placements.h): the gameplay HUD carries AdPanelGameplay (small banner, top
// centre); the pause and fail panels carry ShowRectBanner (rectangle,
// bottom-left); the menu's main panel and level selection carry
// AdaptiveBanner (adaptive, top centre).
#pragma once

namespace rf {
class Object;
}

namespace rf::game {

// Registers AdsManager, InitializeAdsManager, AdPanelGameplay, ShowRectBanner,
// AdaptiveBanner and AdmobNativeAD with their named handlers.
void registerAdsComponents();

// For the splash scene builder: the shown object "InitializeAdsManager" (the
// test unit ids), the shown object "AdmobNativeAD" carrying the native-ad
// component, and its panel "NativeAdPanel" built inside `loadingPanel` (the
// splash loading panel, the one screen sure to exist when the native ad
// arrives). Returns the panel (nullptr, with an error logged, when
// `loadingPanel` is null).
Object* addAdObjectsToSplash(Object* loadingPanel);

enum class BannerSlot { Small, Rectangle, Adaptive };
// A child of `screen` named "SmallBannerSlot", "RectBannerSlot" or
// "AdaptiveBannerSlot" carrying AdPanelGameplay, ShowRectBanner or
// AdaptiveBanner: the banner shows while `screen` is shown.
Object* addBannerSlot(Object* screen, BannerSlot slot);

}  // namespace rf::game
