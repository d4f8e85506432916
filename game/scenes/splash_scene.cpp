// The splash scene, built in code (see splash_scene.h).
#include "game/scenes/splash_scene.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "game/ads/ads.h"
#include "game/bike/sound_manager.h"
#include "game/frontend/android_prefs.h"
#include "game/frontend/loading.h"
#include "game/frontend/look.h"
#include "game/frontend/splash.h"
#include "game/services/services.h"

namespace rf::game {

using namespace rf::ui;
using namespace rf::game::look;

namespace {

Object* buildPrivacyPanel(Object* canvas, Object* splash) {
  Object* panel = dimmer(canvas, "privacy_Panel");
  Object* c = card(panel, "Card", {800, 470});
  title(c, "Privacy Policy", 60, 46);
  body(c, "Body",
       "Ridgeflip shows ads and keeps anonymous usage statistics to pay for the game and make it better. "
       "Your progress stays on this device.\n\nTap Agree to accept our privacy policy, or Read More to see "
       "it in full.",
       kCenter, {0, 20}, {700, 220}, 27);
  button(c, "ReadMoreButton", "Read More", kBottom, {-170, 70}, {260, 72}, kGrey, splash, "SplashScript",
         "OnClick_ReadMore");
  button(c, "AgreeButton", "Agree", kBottom, {170, 70}, {260, 72}, kGreen, splash, "SplashScript",
         "OnClick_Agree");
  panel->setActive(false);
  return panel;
}

Object* buildLoadingPanel(Object* canvas) {
  Object* panel = scenery(canvas, "loading_Panel");
  Text* name = title(panel, "RIDGEFLIP", 190, 110);
  name->outlineWidth = 4;
  name->outlineColor = {0.3f, 0.12f, 0, 1};
  body(panel, "Hint", "Loading...", kCenter, {0, -60}, {600, 50}, 30);
  Slider* bar = makeSlider(panel, "slider", kCenter, {0, -130}, {640, 36}, 0, 100, 0);
  bar->setInteractable(false);
  if (Object* handle = bar->object().findChild("Handle Slide Area")) handle->setActive(false);
  Text* pct = makeText(panel, "percentageText", "0%", kCenter, {0, -190}, {200, 50}, 30, Color::white());
  pct->fontStyle = FontStyle::Bold;

  panel->add<Loading>();
  auto* progress = panel->add<LoadingAd>();
  progress->slider = bar;
  progress->percentageText = pct;
  panel->setActive(false);
  return panel;
}

}  // namespace

void buildSplashScene() {
  Engine& e = Engine::get();
  // The sound manager comes first: the buttons' click needs it.
  addSoundManager(e.create("SoundManager"));
  // Survives every scene load: the usage statistics of the Android side.
  e.create("StartUp")->add<Orvane::UseOfPrefListner>();

  Object* canvas = makeCanvas("SplashCanvas");
  auto* splash = canvas->add<SplashScript>();
  scenery(canvas, "Background");
  Text* name = title(canvas, "RIDGEFLIP", 230, 120);
  name->outlineWidth = 4;
  name->outlineColor = {0.3f, 0.12f, 0, 1};
  body(canvas, "Tagline", "Motorbike stunt trials", kTop, {0, -330}, {800, 50}, 34);

  splash->privacy_Panel = buildPrivacyPanel(canvas, canvas);
  splash->loading_Panel = buildLoadingPanel(canvas);
  // The ad set-up, the native ad (its panel sits in the loading panel, the one
  // screen sure to exist when it arrives) and the app services.
  addAdObjectsToSplash(splash->loading_Panel);
  addServicesToSplash();
}

}  // namespace rf::game
