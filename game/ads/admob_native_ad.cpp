// AdmobNativeAD and the manager's native-ad request and handlers.
#include "game/ads/admob_native_ad.h"

#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/ui/ui.h"
#include "game/ads/ads_manager.h"
#include "game/ads/main_thread.h"

namespace rf::game {

using sdk::ads::Ad;
using sdk::ads::AdErrorEventArgs;
using sdk::ads::AdLoader;
using sdk::ads::AdRequest;
using sdk::ads::NativeAdEventArgs;

namespace {

// Puts an SDK picture into an image, as a sprite named after its part.
void setPicture(Image* target, const char* spriteName,
                const std::shared_ptr<const sdk::ads::AdImage>& picture) {
  // A missing widget or a missing picture leaves the image as it was, so an ad without one of its
  // pictures still fills the other parts.
  if (!target || !picture) return;
  // The sprite is registered before the image refers to it by name. The name is fixed for each
  // part, so a later ad registers its picture under the same name.
  ui::registerSprite(spriteName, picture->width, picture->height, picture->rgba);
  target->setSprite(spriteName);
}

void setText(Text* target, const std::string& text) {
  if (target) target->setText(text);
}

Object* objectOf(Component* c) {
  return c ? &c->object() : nullptr;
}

// Reads an object path and returns the wanted component on that object. Without an object it
// returns null and adds no failure of its own; an object lacking the component is reported against
// the key. The message can name only Text and Image, so another type needs its own wording.
template <class T>
T* componentAt(FieldReader& r, const char* key) {
  Object* o = r.object(key);
  if (!o) return nullptr;
  T* c = o->get<T>();
  if (!c) r.fail(key, "the object has no " + std::string(std::is_same_v<T, Text> ? "Text" : "Image"));
  return c;
}

}  // namespace

void AdmobNativeAD::awake() {
  // The newest panel takes over the registration, and HandleNativeAdLoaded hands ads to that one
  // alone.
  instance = this;
  if (adNativePanel) adNativePanel->setActive(false);
}

void AdmobNativeAD::update() {
  if (!nativeLoaded) return;
  // Cleared first, so each hand-over is displayed once and later frames return at the test above.
  nativeLoaded = false;
  if (!nativeAd) return;
  setPicture(adIcon, "NativeAdIcon", nativeAd->getIconTexture());
  setPicture(adChoices, "NativeAdChoices", nativeAd->getAdChoicesLogoTexture());
  setText(adHeadline, nativeAd->getHeadlineText());
  setText(adAdvertiser, nativeAd->getAdvertiserText());
  setText(adCallToAction, nativeAd->getCallToActionText());
  // The SDK is told which object shows each part only after the parts have been filled from the
  // same ad.
  nativeAd->registerIconImageGameObject(objectOf(adIcon));
  nativeAd->registerAdChoicesLogoGameObject(objectOf(adChoices));
  nativeAd->registerHeadlineTextGameObject(objectOf(adHeadline));
  nativeAd->registerCallToActionTextGameObject(objectOf(adCallToAction));
  nativeAd->registerAdvertiserTextGameObject(objectOf(adAdvertiser));
  // Shown last, so the panel never appears with its empty texts or a half-filled ad.
  if (adNativePanel) adNativePanel->setActive(true);
}

void AdmobNativeAD::load(FieldReader& r) {
  adNativePanel = r.object("adNativePanel");
  adIcon = componentAt<Image>(r, "adIcon");
  adChoices = componentAt<Image>(r, "adChoices");
  adHeadline = componentAt<Text>(r, "adHeadline");
  adCallToAction = componentAt<Text>(r, "adCallToAction");
  adAdvertiser = componentAt<Text>(r, "adAdvertiser");
}

void AdsManager::RequestNativeAd() {
  // The loader is held in a member because the answer arrives after this function has returned.
  nativeLoader_ = AdLoader::create(AdmobNativeAdvanceID);
  nativeLoader_->forNativeAd();
  // Both handlers are attached before loadAd(), so an early answer cannot be missed, and both are
  // wrapped to run on the main thread, where the panel is used.
  nativeLoader_->OnNativeAdLoaded += onMainThread(this, &AdsManager::HandleNativeAdLoaded);
  nativeLoader_->OnAdFailedToLoad += onMainThread(this, &AdsManager::HandleNativeAdFailedToLoad);
  nativeLoader_->loadAd(AdRequest{});
}

void AdsManager::HandleNativeAdLoaded(Ad&, const NativeAdEventArgs& e) {
  log::info("Native ad loaded.");
  AdmobNativeAD* panel = AdmobNativeAD::Instance();  // absent once its scene is gone
  if (!panel) {
    log::debug("no native-ad panel is registered; the native ad is not kept");
    return;
  }
  // Only stores the ad and raises the flag; the panel's update() does the display work. A second
  // ad arriving before that step replaces the first, and only the later one is shown.
  panel->nativeAd = e.nativeAd;
  panel->nativeLoaded = true;
}

void AdsManager::HandleNativeAdFailedToLoad(Ad&, const AdErrorEventArgs&) {
  log::warning("Native ad failed to load: ");
}

}  // namespace rf::game
