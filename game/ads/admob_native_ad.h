// AdmobNativeAD: the panel of the one native ad requested at start-up. It
// keeps its panel hidden until an ad has been handed to it, then fills the
// icon, the ad-choices logo, the headline, the advertiser and the call to
// action, registers the object showing each part with the SDK, and shows the
// panel (in the frame after the hand-over, at its per-frame step).
//
// The ad goes to the panel registered (instance) when it loads, the most
// recently created one; a panel created later starts hidden and stays so.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/sdk/ads.h"

namespace rf {
class Image;
class Text;
}  // namespace rf

namespace rf::game {

class AdmobNativeAD : public Component {
 public:
  std::shared_ptr<sdk::ads::NativeAd> nativeAd;
  bool nativeLoaded = false;  // a new ad waits to be displayed
  Object* adNativePanel = nullptr;
  Image* adIcon = nullptr;
  Image* adChoices = nullptr;
  Text* adHeadline = nullptr;
  Text* adCallToAction = nullptr;
  Text* adAdvertiser = nullptr;
  static inline Ref<AdmobNativeAD> instance;

  static AdmobNativeAD* Instance() { return instance.get(); }

  void awake() override;
  void update() override;
  // Template fields: adNativePanel, adIcon, adChoices, adHeadline,
  // adCallToAction, adAdvertiser (object paths).
  void load(FieldReader& r) override;
};

}  // namespace rf::game
