// The menu scene, built in code (see menu_scene.h).
#include "game/scenes/menu_scene.h"

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "game/ads/ads.h"
#include "game/bike/sound_manager.h"
#include "game/frontend/info_panels.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/loading.h"
#include "game/frontend/look.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/settings_menu.h"
#include "game/play/ghost.h"

namespace rf::game {

using namespace rf::ui;
using namespace rf::game::look;

namespace {

// Builds the menu's object tree in code: small helpers make titles, coins and popups, larger
// builders assemble one panel each on the canvas, and buildMenuScene runs them in order and joins
// the results. A button finds its handler through a target object, a component name and a method
// name given as text, some with a number as argument, so those strings have to match the component
// added to the target. Panels are created whole and then switched off, apart from the main one.
// Pointers between panels and components are filled in as soon as both ends exist, which fixes
// much of the build order.
constexpr int kLevelCount = 30;

Text* bigTitle(Object* parent, const std::string& text, float fromTop, float size) {
  Text* t = title(parent, text, fromTop, size);
  t->outlineWidth = 4;
  t->outlineColor = {0.3f, 0.12f, 0, 1};
  return t;
}

// The border grows with the icon, at 8% of its size: 48 gives 3.84 and 80 gives 6.4. The icon is
// no raycast target, so it does not take the pointer from what it lies on.
Image* coinIcon(Object* parent, Vec2 anchor, Vec2 position, float size) {
  Image* coin = makeImage(parent, "CoinIcon", anchor, position, {size, size}, kGold, Shape::Circle);
  coin->borderWidth = size * 0.08f;
  coin->borderColor = {0.75f, 0.5f, 0.05f, 1};
  coin->setRaycastTarget(false);
  return coin;
}

// A card over a dimmed screen with a close button: the coins offer and the
// no-connection notice.
Object* popup(Object* parent, const std::string& name, Vec2 size) {
  // The dimmer is the root that is returned and switched on or off; callers reach the content
  // through the child named "Card", so that name has to stay in step with their findChild calls.
  Object* p = dimmer(parent, name);
  card(p, "Card", size);
  p->setActive(false);
  return p;
}

// Both buttons target `panel`, which carries the MainMenu component, and not the popup itself.
// They share one handler with the plus button of the coin bar, and only the number tells them
// apart: 1 from the plus button, 3 from Watch Video, 0 from the close button.
void buildCoinsPanel(Object* panel, MainMenu* mm) {
  Object* p = popup(panel, "CoinsPanel", {620, 400});
  Object* c = p->findChild("Card");
  title(c, "Free Coins", 50, 44);
  coinIcon(c, kCenter, {0, 45}, 80);
  body(c, "Offer", "Watch a short video and get 20 coins.", kCenter, {0, -35}, {540, 50}, 28);
  button(c, "CoinsPanelWatch", "Watch Video", kBottom, {0, 70}, {300, 72}, kGreen, panel, "MainMenu",
         "OnClickCoinsPlusButton", 3);
  button(c, "CoinsPanelClose", "X", {1, 1}, {-36, -36}, {52, 52}, kRed, panel, "MainMenu",
         "OnClickCoinsPlusButton", 0);
  mm->CoinsPanel = p;
}

void buildNoInternetNotice(Object* panel, MainMenu* mm) {
  Object* p = popup(panel, "NoInternetonnection", {620, 320});
  Object* c = p->findChild("Card");
  title(c, "No Internet Connection", 50, 38);
  body(c, "Message", "Please check your connection and try again.", kCenter, {0, 10}, {540, 80}, 28);
  button(c, "NoInternetClose", "OK", kBottom, {0, 60}, {220, 68}, kBlue, panel, "MainMenu",
         "ConnectionFaildText");
  // Kept on the menu component because the popup starts inactive; buildMenuScene also looks it up
  // by its object name.
  mm->NoInternetonnection = p;
}

Object* buildMainPanel(Object* canvas) {
  Object* panel = makeStretch(canvas, "Main_Menu");
  auto* mm = panel->add<MainMenu>();
  addBannerSlot(panel, BannerSlot::Adaptive);

  // The coin balance with its plus button, top left under the banner strip
  // (the adaptive banner takes the top 108 units and the touches there).
  Image* bar =
      makeImage(panel, "CoinsBar", {0, 1}, {160, -150}, {260, 64}, {0, 0, 0, 0.45f}, Shape::RoundedRect);
  // Half the bar's height of 64, so both ends are full half circles; change the two together.
  bar->cornerRadius = 32;
  coinIcon(&bar->object(), {0, 0.5f}, {38, 0}, 48);
  Text* score = makeText(&bar->object(), "ScoreText", "0", kCenter, {-4, 0}, {140, 50}, 34, Color::white());
  score->fontStyle = FontStyle::Bold;
  score->object().tag = "Score";
  button(&bar->object(), "CoinsPlusButton", "+", {1, 0.5f}, {-36, 0}, {54, 54}, kGreen, panel, "MainMenu",
         "OnClickCoinsPlusButton", 1);

  bigTitle(panel, "RIDGEFLIP", 175, 116);
  body(panel, "Tagline", "Motorbike stunt trials", kTop, {0, -265}, {800, 50}, 32);

  Button* play = button(panel, "PlayButton", "PLAY", kCenter, {0, -40}, {340, 112}, kOrange, panel,
                        "MainMenu", "OnClick_play");
  if (Text* t = labelOf(play)) t->fontSize = 52;

  // One entry of the bottom row; each method name is looked up on the MainMenu component of the
  // panel and takes no argument.
  struct Item {
    const char* name;
    const char* label;
    const char* method;
    Color color;
  };
  const Item row[] = {{"SettingButton", "Settings", "OnClick_setting", kBlue},
                      {"RateUsButton", "Rate Us", "OnClick_rateUs", kBlue},
                      {"MoreGamesButton", "More Games", "OnClick_moreGames", kBlue},
                      {"PrivacyButton", "Privacy", "OnClick_privacy", kBlue},
                      {"ExitButton", "Exit", "OnClick_Exit", kRed}};
  // Five buttons at -440, -220, 0, 220 and 440 are centred on the screen, and a width of 200
  // leaves gaps of 20. A sixth entry would need a start of -550 to stay centred.
  float x = -440;
  for (const Item& it : row) {
    Button* b =
        button(panel, it.name, it.label, kBottom, {x, 70}, {200, 66}, it.color, panel, "MainMenu", it.method);
    if (Text* t = labelOf(b)) t->fontSize = 26;
    x += 220;
  }

  // Cross-promotion: four tiles down the left edge (below the coin balance),
  // three down the right.
  const Color tiles[] = {{0.55f, 0.3f, 0.85f, 1}, {0.15f, 0.6f, 0.65f, 1}, {0.85f, 0.35f, 0.45f, 1},
                         {0.3f, 0.55f, 0.2f, 1},  {0.8f, 0.5f, 0.15f, 1},  {0.25f, 0.4f, 0.8f, 1},
                         {0.6f, 0.25f, 0.35f, 1}};
  // Counts from 1 because the number goes into the object, label and method names, while the
  // colours are read at i - 1, so the bound must not exceed the seven colours. Tiles 1 to 4 stand
  // on the left at y 120, 15, -90 and -195; tiles 5 to 7 on the right at 110, 0 and -110.
  for (int i = 1; i <= 7; ++i) {
    bool left = i <= 4;
    Vec2 anchor = left ? Vec2{0, 0.5f} : Vec2{1, 0.5f};
    float y = left ? 120 - (i - 1) * 105.0f : 110 - (i - 5) * 110.0f;
    Button* b = promoTile(panel, "CrossPromo" + std::to_string(i), "Game " + std::to_string(i), anchor,
                          {left ? 70.0f : -70.0f, y}, 96, tiles[i - 1], panel, "MainMenu",
                          "OnClick_CrossPromo" + std::to_string(i));
    // Added in order, so CrossPromo1 is at index 0 and CrossPromo7 at index 6.
    mm->CustomAds.push_back(&b->object());
  }

  // The popups and the loading cover come after the buttons and tiles because later siblings lie
  // on top and take the pointer while shown.
  buildCoinsPanel(panel, mm);
  buildNoInternetNotice(panel, mm);
  // Over everything while the level selection is being prepared: opaque, so
  // the menu's own title does not show through beside this one.
  Object* wait = scenery(panel, "LoadingImage");
  bigTitle(wait, "RIDGEFLIP", 250, 90);
  body(wait, "Message", "Loading levels...", kCenter, {0, -20}, {600, 50}, 34);
  wait->setActive(false);
  mm->LoadingImage = wait;
  return panel;
}

// The riding controls, each with its key and a Change button, over the
// settings panel it returns to.
Object* buildControlsPanel(Object* canvas, Object* settingPanel) {
  Object* panel = dimmer(canvas, "Controls_Panel");
  auto* menu = panel->add<ControlsMenu>();
  // The link back to the settings panel; buildSettingPanel sets the opposite link when this
  // function returns.
  menu->settingPanel = settingPanel;
  Object* c = card(panel, "Card", {780, 600});
  title(c, "CONTROLS", 55, 50);
  // Rows go down from 150 in steps of 65, with buttons 54 high. Six rows end at -175, whose lower
  // edge of -202 just clears the bottom buttons starting at -206; a seventh would run into them,
  // so the card has to grow with the control table.
  float y = 150;
  for (int i = 0; i < kRidingControlCount; ++i, y -= 65) {
    const RidingControl& rc = kRidingControls[static_cast<size_t>(i)];
    Text* t = makeText(c, std::string(rc.name) + "Label", rc.label, kCenter, {-215, y}, {250, 50}, 30,
                       Color::white(), TextAnchor::MiddleLeft);
    t->fontStyle = FontStyle::Bold;
    // Starts empty and is stored under the control's index, the same number the Change button
    // beside it passes to OnClick_change, so text, button and control table stay matched.
    menu->keyTexts[static_cast<size_t>(i)] =
        makeText(c, std::string(rc.name) + "Key", "", kCenter, {70, y}, {220, 50}, 30, kGold);
    button(c, std::string(rc.name) + "Change", "Change", kCenter, {265, y}, {160, 54}, kBlue, panel,
           "ControlsMenu", "OnClick_change", i);
  }
  button(c, "ControlsDefaultsButton", "Defaults", kBottom, {-130, 60}, {220, 68}, kOrange, panel,
         "ControlsMenu", "OnClick_defaults");
  button(c, "ControlsBackButton", "Back", kBottom, {130, 60}, {220, 68}, kGrey, panel, "ControlsMenu",
         "OnClick_back");
  panel->setActive(false);
  return panel;
}

// `musicHolder` has to carry the LeveUnlocking component, since the Change Music button sends its
// click there and not to this panel.
Object* buildSettingPanel(Object* canvas, Object* musicHolder) {
  Object* panel = dimmer(canvas, "Setting_Panel");
  auto* menu = panel->add<SettingMenu>();
  Object* c = card(panel, "Card", {780, 640});
  title(c, "SETTINGS", 55, 50);

  // Makes one label and slider pair and returns the slider, so the caller can attach the script
  // for that volume. The label spans -340 to -160 and the slider -150 to 290, which leaves 10
  // between them.
  auto row = [&](const char* label, const char* slider, float y) {
    Text* t = makeText(c, std::string(label) + "Label", label, kCenter, {-250, y}, {180, 50}, 32,
                       Color::white(), TextAnchor::MiddleLeft);
    t->fontStyle = FontStyle::Bold;
    return makeSlider(c, slider, kCenter, {70, y}, {440, 44}, 0, 1, 1);
  };
  Slider* sound = row("Sound", "SoundSlider", 110);
  // The script sits on the slider's own object and gets its slider through MySlider, which is set
  // here by hand; the music row does the same.
  sound->object().add<SoundSliderScript>()->MySlider = sound;
  Slider* musicSlider = row("Music", "MusicSlider", 20);
  musicSlider->object().add<MusicSliderScript>()->MySlider = musicSlider;
  button(c, "MusicChangeButton", "Change Music", kCenter, {-170, -85}, {300, 68}, kBlue, musicHolder,
         "LeveUnlocking", "MenuSound1Change");
  button(c, "ControlsButton", "Controls", kCenter, {170, -85}, {300, 68}, kBlue, panel, "SettingMenu",
         "OnClick_controls");
  // The ghost of the best run on or off.
  makeText(c, "GhostLabel", "Ghost", kCenter, {-250, -172}, {180, 50}, 32, Color::white(),
           TextAnchor::MiddleLeft)
      ->fontStyle = FontStyle::Bold;
  makeToggle(c, "GhostToggle", kCenter, {-126, -172}, {48, 48})->object().add<GhostSwitch>();
  button(c, "SettingBackButton", "Back", kBottom, {0, 65}, {220, 68}, kGrey, panel, "SettingMenu",
         "OnClick_back");
  panel->setActive(false);
  // Built last because it needs this finished panel for its way back, and as a later sibling on
  // the canvas it lies over the settings.
  menu->controlsPanel = buildControlsPanel(canvas, panel);
  return panel;
}

// A cover with a padlock and the level's number over a level button; a
// later sibling of the button, so it takes the pointer while it is shown. A
// tap on it says on `hint` how the level is unlocked.
Object* lockOverlay(Object* parent, int level, Vec2 position, float size, Text* hint) {
  Image* lock = makeImage(parent, "Lock" + std::to_string(level), kCenter, position, {size, size},
                          {0.11f, 0.13f, 0.21f, 1}, Shape::RoundedRect);
  // The click handler stays on the button for later taps, so it holds a Ref and asks it each time;
  // if the hint no longer exists, the tap does nothing.
  Ref<Text> hintRef = hint;
  lock->object().add<Button>()->onClick.add([hintRef, level] {
    if (Text* t = hintRef.get()) {
      // The level before is the one to win: the cover of level 7 names level 6.
      t->setText("Level " + std::to_string(level) + " is locked: win level " + std::to_string(level - 1) +
                 " to unlock it.");
      // The hint starts hidden, so the first tap has to switch it on as well as set its text.
      t->object().setActive(true);
    }
  });
  lock->cornerRadius = 14;
  lock->borderWidth = 2;
  lock->borderColor = {0.25f, 0.28f, 0.38f, 1};
  const Color steel{0.62f, 0.66f, 0.74f, 1};
  // Made before the body so that the body covers its lower part: the ring spans 0 to 34 and the
  // body -15 to 13, which leaves only the arch in view.
  Image* shackle = makeImage(&lock->object(), "Shackle", kCenter, {0, 17}, {30, 34}, steel, Shape::Ring);
  shackle->thickness = 5;
  // Lets a tap on the padlock reach the cover behind it, which has the click handler; the body
  // does the same.
  shackle->setRaycastTarget(false);
  Image* body = makeImage(&lock->object(), "Body", kCenter, {0, -1}, {40, 28}, steel, Shape::RoundedRect);
  body->cornerRadius = 5;
  body->setRaycastTarget(false);
  Text* n =
      makeText(&lock->object(), "Number", std::to_string(level), kCenter, {0, -31}, {size, 24}, 19, steel);
  n->fontStyle = FontStyle::Bold;
  return &lock->object();
}

// Appends one cover per level to `locks` in level order, so with an empty vector passed in, index
// 0 is level 1. The caller hands that list on to LeveUnlocking.
Object* buildLevelSelection(Object* canvas, std::vector<Object*>& locks) {
  Object* panel = makeStretch(canvas, "LevelSelection_Panel");
  panel->add<lSelectionMenu>();
  addBannerSlot(panel, BannerSlot::Adaptive);
  // Title and Back stay under the adaptive banner's strip, the top 108 units.
  bigTitle(panel, "SELECT LEVEL", 150, 56);
  button(panel, "LevelSelectionBackButton", "Back", {0, 1}, {100, -150}, {160, 64}, kGrey, panel,
         "lSelectionMenu", "OnClick_back");
  // The practice track, open from the start: a free ride over one of each thing to learn.
  button(panel, "PracticeButton", "Practice", {1, 1}, {-130, -150}, {220, 64}, kGreen, panel,
         "lSelectionMenu", "OnClick_practice");

  // Made before the grid because every cover takes it as its target. At -215 and 40 high it starts
  // 10 below the last row of level buttons.
  Text* hint = body(panel, "LockedHint", "", kCenter, {0, -215}, {900, 40}, 28);
  hint->object().setActive(false);
  const Color rows[] = {kBlue, {0.45f, 0.3f, 0.85f, 1}, {0.8f, 0.32f, 0.42f, 1}};
  // Ten levels to a row, filled left to right: i = 17 gives column 7 and row 1, so Level18 stands
  // at 270, -17. The row also picks the colour, and `rows` has three entries, so raising
  // kLevelCount above 30 needs more colours and more room below.
  for (int i = 0; i < kLevelCount; ++i) {
    int col = i % 10, r = i / 10;
    Vec2 pos{-486 + col * 108.0f, 105 - r * 122.0f};
    // The name and label count from 1, but OnClick_level receives the index from 0: the button
    // Level1 passes 0.
    Button* b = button(panel, "Level" + std::to_string(i + 1), std::to_string(i + 1), kCenter, pos, {92, 92},
                       rows[r], panel, "lSelectionMenu", "OnClick_level", i);
    if (Text* t = labelOf(b)) t->fontSize = 38;
    // Same position and size as the button and added after it, so the cover hides it fully and
    // takes its taps until it is switched off.
    locks.push_back(lockOverlay(panel, i + 1, pos, 92, hint));
  }

  const Color tiles[] = {
      {0.15f, 0.6f, 0.65f, 1}, {0.8f, 0.5f, 0.15f, 1}, {0.3f, 0.55f, 0.2f, 1}, {0.55f, 0.3f, 0.85f, 1}};
  // Four tiles at -195, -65, 65 and 195, centred along the bottom edge; as in the main menu, the
  // number from 1 becomes part of the method name.
  for (int i = 1; i <= 4; ++i)
    promoTile(panel, "LevelCrossPromo" + std::to_string(i), "Game " + std::to_string(i), kBottom,
              {-195 + (i - 1) * 130.0f, 80}, 96, tiles[i - 1], panel, "lSelectionMenu",
              "OnClick_CusomeAd" + std::to_string(i));
  panel->setActive(false);
  return panel;
}

// Uses a full scenery as its root instead of a dimmer, so the panel it replaces does not show
// through.
Object* buildLoadingPanel(Object* canvas) {
  // Its sun high on the right, clear of the title and the tip.
  Object* panel = scenery(canvas, "Loading_Panel", 0.86f, 575, 120);
  bigTitle(panel, "LOADING...", 260, 90);
  body(panel, "Tip", "Tip: lean back in the air to land on the rear wheel.", kCenter, {0, -20}, {800, 50},
       30);
  panel->add<Loading>();
  panel->setActive(false);
  return panel;
}

// The shared shape of the two-button panels. C is the component added to the panel and `component`
// is its name as text for the button lookup; the compiler does not check that they agree, so both
// have to name the same class, as in Exit and "Exit". The back button is on the left and always
// calls OnClick_back, so C has to offer that method besides `yesMethod`.
template <class C>
Object* buildInfoPanel(Object* canvas, const std::string& name, const std::string& heading,
                       const std::string& text, const char* component, const char* yesName,
                       const char* yesLabel, const char* yesMethod, Color yesColor, const char* backName,
                       const char* backLabel) {
  Object* panel = dimmer(canvas, name);
  panel->add<C>();
  Object* c = card(panel, "Card", {660, 380});
  title(c, heading, 55, 46);
  body(c, "Message", text, kCenter, {0, 20}, {560, 110}, 28);
  button(c, backName, backLabel, kBottom, {-150, 65}, {250, 70}, kGrey, panel, component, "OnClick_back");
  button(c, yesName, yesLabel, kBottom, {150, 65}, {250, 70}, yesColor, panel, component, yesMethod);
  panel->setActive(false);
  return panel;
}

}  // namespace

void buildMenuScene() {
  Engine& e = Engine::get();
  // The sound manager first: the music holder takes its tracks at creation.
  SoundManager* sm = addSoundManager(e.create("SoundManager"));

  // The menu music; its own clip is the track of choice 1.
  Object* music = e.create("MenuMusic");
  AudioSource* src = music->add<AudioSource>();
  src->setClip(sm->MenuSound2);
  src->setLoop(true);
  src->playOnAwake = true;
  auto* unlocking = music->add<LeveUnlocking>();

  Object* canvas = makeCanvas("MenuCanvas");
  canvas->add<MenuBackKey>();
  // The first scenery on the canvas, so every panel made after it lies in front.
  Object* backdrop = scenery(canvas, "Background");
  Object* mainPanel = buildMainPanel(canvas);
  // Added only now because it needs the main panel as well as the backdrop's own "Sun" child.
  auto* sun = backdrop->add<BackdropSun>();
  sun->sun = backdrop->findChild("Sun");
  sun->mainPanel = mainPanel;
  // These names have to match the ones given in buildMainPanel. A name that is not found is
  // skipped without a message, so after a rename that overlay would just be absent from the list.
  for (const char* n : {"CoinsPanel", "NoInternetonnection", "LoadingImage"})
    if (Object* o = mainPanel->findChild(n)) sun->overlays.push_back(o);
  buildSettingPanel(canvas, music);
  // Filled by buildLevelSelection and passed on below, once the panel exists.
  std::vector<Object*> locks;
  Object* levels = buildLevelSelection(canvas, locks);
  buildLoadingPanel(canvas);
  buildInfoPanel<Exit>(canvas, "Exit_Panel", "Exit Game", "Do you really want to quit?", "Exit",
                       "ExitYesButton", "Yes", "OnClick_ExitYes", kRed, "ExitBackButton", "No");
  buildInfoPanel<Privacy>(canvas, "Privacy_Panel", "Privacy Policy",
                          "Read how Ridgeflip handles your data on our website.", "Privacy",
                          "PrivacyPolicyButton", "Read Policy", "OnClick_privacyPolicy", kBlue,
                          "PrivacyBackButton", "Back");
  buildInfoPanel<RateUs>(canvas, "RateUs_Panel", "Rate Us", "Enjoying Ridgeflip? Tell us in the store!",
                         "RateUs", "RateUsYesButton", "Rate Now", "OnClickRateUsYes", kGreen,
                         "RateUsBackButton", "Later");
  buildInfoPanel<MoreGames>(canvas, "MoreGames_Panel", "More Games", "Find more of our games in the store.",
                            "MoreGames", "MoreGamesPageButton", "Open Store", "OnClick_MoreGames", kBlue,
                            "MoreGamesBackButton", "Back");

  // The music holder is created before the canvas because the settings panel needs it as a button
  // target, so its links to the panels can only be set here at the end.
  unlocking->LevelsLock = locks;
  unlocking->lvlSelectionPanel = levels;
  unlocking->mainMenuPanel = mainPanel;
}

}  // namespace rf::game
