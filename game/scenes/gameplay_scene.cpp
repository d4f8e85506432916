// The gameplay scene "GamePlay 1" (see gameplay_scene.h). Every object a
// component field refers to is named after that field, and every gameplay
// button after the dispatcher action it triggers, so automation scripts and
// the back key reach them by name.
#include "game/scenes/gameplay_scene.h"

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/ads/ads.h"
#include "game/bike/cameras.h"
#include "game/bike/moto_controller.h"
#include "game/bike/sound_manager.h"
#include "game/content/backdrop.h"
#include "game/content/themes.h"
#include "game/frontend/look.h"
#include "game/frontend/play_screens.h"
#include "game/play/game_controller.h"
#include "game/play/level_task.h"
#include "game/play/run_clock.h"

namespace rf::game {

namespace {

using ui::makeButton;
using ui::makeImage;
using ui::makePanel;
using ui::makeRect;
using ui::makeStretch;
using ui::makeText;
using namespace look;

// Every gameplay button passes its own object to the dispatcher.
Button* dispatchButton(Object* parent, Object* controller, const std::string& name, const std::string& label,
                       Vec2 anchor, Vec2 pos, Vec2 size, Color color = kBlue) {
  Button* b = makeButton(parent, name, label, anchor, pos, size, color);
  b->onClick.bindSelf(controller, "GameController", "GamePlayDesign");
  return b;
}

// A riding control: true to the bike controller's handler on press, false
// on release. The bike is spawned after the scene is built, so the handler
// is looked up when the pointer acts.
Button* ridingButton(Object* parent, const std::string& name, Vec2 anchor, Vec2 pos, float size, Shape shape,
                     Direction dir, Color color, void (Moto_Controller::*handler)(bool)) {
  Button* b = makeButton(parent, name, "", anchor, pos, {size, size}, Color{0, 0, 0, 0.35f});
  b->object().get<Image>()->setShape(Shape::Circle);
  Image* icon = makeImage(&b->object(), "Icon", kCenter, {0, 0}, {size * 0.5f, size * 0.5f}, color, shape);
  icon->direction = dir;
  icon->setRaycastTarget(false);
  b->onPointerDown.add([handler] {
    if (Moto_Controller* m = Moto_Controller::Instant.get()) (m->*handler)(true);
  });
  b->onPointerUp.add([handler] {
    if (Moto_Controller* m = Moto_Controller::Instant.get()) (m->*handler)(false);
  });
  return b;
}

// A dialog's close button: a red square with a cross.
void closeButton(Object* parent, Object* controller, const std::string& name, Vec2 pos) {
  Button* b = dispatchButton(parent, controller, name, "", kCenter, pos, {56, 56}, kRed);
  makeImage(&b->object(), "Icon", kCenter, {0, 0}, {30, 30}, Color::white(), Shape::Cross)
      ->setRaycastTarget(false);
}

Object* dialogBox(Object* parent, const std::string& name, Vec2 size) {
  Image* dim = makePanel(parent, name, kPanelDim);
  makeImage(&dim->object(), "Box", kCenter, {0, 0}, size, kBox, Shape::RoundedRect);
  return &dim->object();
}

// The 300 x 250 banner stands in the bottom-left corner of the panels that
// carry one (up to 450 x 375 canvas units on a phone), and the canvas is at
// least 1280 units wide: the fail and pause panels and the dialogs opened
// over them move right by this much, so no part of them lies under it at
// 16:9, 20:9 or 4:3.
constexpr Vec2 kClearOfBanner{150, 0};

// A dialog's box and everything on it (its direct children) move right by
// this much while the rectangle banner shows, and stand centred otherwise;
// the dimmer stays over the whole screen.
void clearOfBanner(Object* dialog) {
  dialog->add<BannerClearance>()->offset = kClearOfBanner;
}

// One line about the track of each level number 1..30.
const char* hintOf(int level) {
  static const char* const kHints[30] = {
      "Coins line the first straight.", "Brake at each gated kicker.",  "Lean forward off the tower.",
      "Jump at the lip to the deck.",   "Lean back off the dock.",      "Flip both, brake for the gate.",
      "Coast and lean back at kerbs.",  "Flip both, jump to the deck.", "Back flip, brake for the gate.",
      "Kerb, then brake for the gate.", "Flip, hop to deck, brake.",    "Kerb, hop to the deck, brake.",
      "Back flip, then hop to deck.",   "Flip, hop to deck, brake.",    "Flip both, brake for the gate.",
      "Hold jump up to the high deck.", "Brake before the low roof.",   "Lean back to land the climb.",
      "Front flip, then brake.",        "Jump the deck, lean to land.", "Back flip, jump, then brake.",
      "Flip twice, lean back to land.", "Jump, lean, then brake.",      "Back flip, jump, then brake.",
      "Lean, jump, brake: no slips.",   "Front flip, lean, brake.",     "Lean, jump and brake in turn.",
      "Lean, back flip, then jump.",    "Flip, lean, jump, brake.",     "Everything at once: go!",
  };
  return level >= 1 && level <= 30 ? kHints[level - 1] : "";
}

std::string instructionsOf(int level) {
  const Objective* o = objectiveOf(level);
  if (!o) return "";
  std::string s = "LEVEL " + std::to_string(level) + "\n";
  if (o->coins > 0) s += "Collect all " + std::to_string(o->coins) + " coins\n";
  if (o->time > 0) s += "Reach the finish within " + std::to_string(o->time) + " seconds\n";
  if (o->front) s += "Do a front flip\n";
  if (o->back) s += "Do a back flip\n";
  s += "\n" + std::string(hintOf(level)) + "\n";
  s += "Touch nothing with the rider!";
  return s;
}

std::shared_ptr<Material> sky(Color horizon, Color zenith, Color ground) {
  auto m = std::make_shared<Material>(Color::white(), MaterialKind::Sky);
  m->horizon = horizon;
  m->zenith = zenith;
  m->ground = ground;
  return m;
}

// Puts the level's world in place once its root is there: the sky, the sun,
// the fog, the surfaces' looks and the backdrop behind the track. The level
// is made by the controller's start, so this looks for it each frame until
// it is there (a pointer comparison after that); the looks go back to the
// menu's when the scene goes.
class WorldLook : public Component {
 public:
  Object* backdrop = nullptr;
  Light* sun = nullptr;

  void update() override {
    GameController* gc = GameController::instance.get();
    Object* level = gc ? gc->Level.get() : nullptr;
    if (!level || level == applied_) return;
    applied_ = level;
    const Theme& theme = themeOf(level);
    applyTheme(theme, sun);
    Engine& e = Engine::get();
    for (Object* child : std::vector<Object*>(backdrop->children())) e.destroy(child);
    for (const BackdropPart& part : backdropOf(theme)) {
      Object* o = e.create(part.name, backdrop);
      auto* mr = o->add<MeshRenderer>();
      mr->mesh = part.mesh;
      mr->setSharedMaterial(part.material);
      mr->castShadows = false;
    }
  }
  void onDestroy() override { restoreDefaultLook(); }

 private:
  Object* applied_ = nullptr;
};

// The world the level is put into: physics layers, sound manager, the level
// controller and objective holder, cameras, sun, scenery and skies.
GameController* buildWorld(LevelTask*& lt) {
  Engine& e = Engine::get();

  // A freshly spawned bike must not crash into itself: its parts and the
  // ragdoll riding along stay apart from the very first physics step (the
  // bike controller applies the same exclusions again every frame).
  Physics::ignoreLayerCollision("Motorcycle", "Motorcycle", true);
  Physics::ignoreLayerCollision("Motorcycle", "Ragdoll", true);

  // The sound manager goes first: every other creation hook may use it.
  addSoundManager(e.create("SoundManager"));

  Object* gcObj = e.create("GameController");
  auto* gc = gcObj->add<GameController>();
  gc->music = gcObj->add<AudioSource>();
  gc->music->setLoop(true);
  gc->music->setVolume(0.6f);

  Object* ltObj = e.create("LevelTask");
  lt = ltObj->add<LevelTask>();

  // Cameras: the intro camera looks at the track start; the main camera
  // follows the rider. The shake moves the rig under the follow point, so
  // the follow (which sets the world position every frame) keeps it.
  Object* intro = e.create("Animated_Camera");
  intro->setPosition({-4, 4, -16});
  intro->setEulerAngles({10, 0, 0});
  intro->add<Camera>()->fieldOfView = 40;
  intro->add<CameraEvent>();
  gc->Animated_Camera = intro;

  Object* mainCam = e.create("Main_Camera");
  mainCam->setEulerAngles(MyCameraFollow::kEulerAngles);
  Object* rig = e.create("CameraRig", mainCam);
  rig->tag = "MainCamera";
  auto* cam = rig->add<Camera>();
  cam->fieldOfView = MyCameraFollow::kFieldOfView;
  cam->setEnabled(false);
  auto* follow = mainCam->add<MyCameraFollow>();
  follow->setEnabled(false);
  auto* shake = mainCam->add<CameraShake>();
  shake->camTransform = rig;
  shake->setEnabled(false);
  gc->Main_Camera = mainCam;

  Object* sun = e.create("Sun");
  sun->setEulerAngles({50, -30, 0});
  auto* light = sun->add<Light>();

  // The level's world (its root's "theme") sets the sky, the light and the
  // backdrop. The controller's two environment holders and two skies stay
  // for its level-by-level switch, which the worlds have taken over: the
  // holders are empty and both skies are the default world's.
  gc->EnvironmentObjects.push_back(e.create("Environment_Hills"));
  Object* dunes = e.create("Environment_Dunes");
  dunes->setActive(false);
  gc->EnvironmentObjects.push_back(dunes);
  const Theme& first = defaultTheme();
  gc->SkyboxIndex[0] = sky(first.horizon, first.zenith, first.skyGround);
  gc->SkyboxIndex[1] = gc->SkyboxIndex[0];
  Object* world = e.create("World");
  auto* look = world->add<WorldLook>();
  look->backdrop = e.create("Backdrop", world);
  look->sun = light;

  Object* bikeEngine = e.create("BikeEngine");
  bikeEngine->setActive(false);
  gc->BikeEngine = bikeEngine;
  return gc;
}

// The HUD over the track: level number, coins, flip icons, countdown, the
// total-coins counter with its plus button, pause, and the flip text.
void buildHud(Object* play, GameController* gc, LevelTask* lt) {
  Object* gcObj = &gc->object();
  addBannerSlot(play, BannerSlot::Small);
  gc->Level_no = makeText(play, "Level_no", "LEVEL  1", kTopLeft, {150, -40}, {260, 50}, 34, Color::white(),
                          TextAnchor::MiddleLeft);
  gc->Level_no->outlineWidth = 2;
  makeImage(play, "LevelCoinIcon", kTopLeft, {40, -95}, {36, 36}, kGold, Shape::Circle)
      ->setRaycastTarget(false);
  gc->scoreText = makeText(play, "scoreText", "0", kTopLeft, {120, -95}, {120, 44}, 32, Color::white(),
                           TextAnchor::MiddleLeft);
  gc->scoreText->outlineWidth = 2;
  // Each coin counter says what it counts.
  makeText(play, "LevelCoinsLabel", "coins to collect", kTopLeft, {105, -120}, {170, 20}, 17, kSoftText,
           TextAnchor::MiddleLeft)
      ->outlineWidth = 1;

  Image* front =
      makeImage(play, "FrontFImage", kTopLeft, {50, -170}, {60, 60}, Color::white(), Shape::RoundedRect);
  Image* back =
      makeImage(play, "BackFImage", kTopLeft, {120, -170}, {60, 60}, Color::white(), Shape::RoundedRect);
  for (Image* icon : {front, back}) {
    icon->setRaycastTarget(false);
    // Child 0 is the tick that turns green once the flip is made.
    makeImage(&icon->object(), "Tick", {1, 0}, {-6, 6}, {26, 26}, Color::white(), Shape::Check)
        ->setRaycastTarget(false);
    makeText(&icon->object(), "Label", icon == front ? "F" : "B", kCenter, {-4, 4}, {40, 40}, 30, kInk);
  }
  gc->FrontFImage = &front->object();
  gc->BackFImage = &back->object();

  // The countdown sits top right under the pause button: clear of the small
  // banner at the top centre and of the flip and status texts in the middle.
  Image* timer = makeImage(play, "TimerUI", kTopRight, {-110, -112}, {170, 56}, kShade, Shape::RoundedRect);
  timer->setRaycastTarget(false);
  // Empty until the countdown writes its first time (nothing stale shows).
  lt->TimerText = makeText(&timer->object(), "TimerText", "", kCenter, {0, 0}, {160, 50}, 36);
  timer->object().setActive(false);
  gc->TimerUI = &timer->object();

  makeImage(play, "TotalCoinIcon", kTopRight, {-300, -40}, {36, 36}, kGold, Shape::Circle)
      ->setRaycastTarget(false);
  gc->totalCoinsText = makeText(play, "totalCoinsText", "0", kTopRight, {-205, -40}, {130, 44}, 32,
                                Color::white(), TextAnchor::MiddleLeft);
  gc->totalCoinsText->outlineWidth = 2;
  makeText(play, "TotalCoinsLabel", "your coins", kTopRight, {-250, -68}, {120, 20}, 17, kSoftText,
           TextAnchor::MiddleLeft)
      ->outlineWidth = 1;
  dispatchButton(play, gcObj, "CoinsPlusButton", "+", kTopRight, {-120, -40}, {50, 50}, kGreen);
  Button* pause = dispatchButton(play, gcObj, "Pause", "", kTopRight, {-50, -40}, {64, 64}, kShade);
  makeImage(&pause->object(), "Icon", kCenter, {0, 0}, {30, 30}, Color::white(), Shape::Pause)
      ->setRaycastTarget(false);

  // The flip's message: big, bold and in the middle of the picture, above
  // the bike and the status text ("LEVEL FAILED"), for the 2 s it is shown.
  gc->FlipSuccessText = makeText(play, "FlipSuccessText", "", kCenter, {0, 200}, {900, 110}, 92);
  gc->FlipSuccessText->fontStyle = FontStyle::Bold;
  gc->FlipSuccessText->outlineWidth = 5;
  gc->FlipSuccessText->object().setActive(false);
  // The rotation indicator: while airborne, how far the bike has turned,
  // under the minimap at the top centre.
  gc->RotationText = makeText(play, "RotationText", "", kTop, {0, -150}, {300, 70}, 52);
  gc->RotationText->fontStyle = FontStyle::Bold;
  gc->RotationText->outlineWidth = 3;
  gc->RotationText->object().setActive(false);
}

// The minimap: a bar with the bike marker moving along it.
void buildMiniMap(Object* play) {
  Image* bar =
      makeImage(play, "MiniMap", kTop, {0, -92}, {420, 10}, Color{1, 1, 1, 0.5f}, Shape::RoundedRect);
  bar->setRaycastTarget(false);
  bar->cornerRadius = 5;
  Image* marker = makeImage(&bar->object(), "BikerUI", {0, 0.5f}, {0, 0}, {22, 22}, kRed, Shape::Circle);
  marker->setRaycastTarget(false);
  auto* mini = bar->object().add<MiniMapScript>();
  mini->BikerUI = &marker->object();
  mini->fitToFinish = true;  // the whole bar from the start to the finish of each level
}

// The riding controls: throttle, brake and jump in a row along the bottom
// right, the two leans in the bottom-left corner. The main camera puts the
// bike above the leans and the track ahead in the upper right, so no
// button hides the road the rider is about to meet.
void buildRidingControls(Object* play, GameController* gc) {
  Object* right = makeStretch(play, "ButonHolderRight");
  ridingButton(right, "AccelerateButton", kBottomRight, {-110, 105}, 160, Shape::Triangle, Direction::Right,
               kGreen, &Moto_Controller::AcceleraterCheck);
  ridingButton(right, "BrakeButton", kBottomRight, {-285, 80}, 120, Shape::Rect, Direction::Right, kRed,
               &Moto_Controller::BrakeCheck);
  ridingButton(right, "JumpButton", kBottomRight, {-425, 80}, 110, Shape::Triangle, Direction::Up, kGold,
               &Moto_Controller::JumpCheck);
  gc->ButonHolderRight = right;
  Object* left = makeStretch(play, "ButonHolderLeft");
  ridingButton(left, "BackFlipButton", kBottomLeft, {95, 95}, 140, Shape::Triangle, Direction::Left,
               Color::white(), &Moto_Controller::BackFlip);
  ridingButton(left, "FrontFlipButton", kBottomLeft, {255, 95}, 140, Shape::Triangle, Direction::Right,
               Color::white(), &Moto_Controller::FrontFlip);
  gc->ButonHolderLeft = left;
}

// The centre status text; its second child announces the ad that follows.
void buildLevelText(Object* canvas, GameController* gc) {
  gc->LevelText = makeText(canvas, "LevelText", "", kCenter, {0, 80}, {1000, 120}, 80);
  gc->LevelText->fontStyle = FontStyle::Bold;
  gc->LevelText->outlineWidth = 4;
  makeImage(&gc->LevelText->object(), "Underline", {0.5f, 0}, {0, 0}, {520, 6}, Color{1, 1, 1, 0.8f})
      ->setRaycastTarget(false);
  makeText(&gc->LevelText->object(), "AdNotice", "An ad follows shortly", {0.5f, 0}, {0, -40}, {600, 40}, 26);
  gc->LevelText->object().setActive(false);
}

// The win panel: the result line (time, best, medal, "NEW BEST"), this
// run's medal with how much faster the next one is, and the way on.
Object* buildWinPanel(Object* canvas, GameController* gc) {
  Object* gcObj = &gc->object();
  Object* win = dialogBox(canvas, "WinPanel", {700, 600});
  makeText(win, "Title", "WELL DONE!", kCenter, {0, 240}, {500, 80}, 60, Color::green())->fontStyle =
      FontStyle::Bold;
  // The run's time, the best time, the medal and "NEW BEST" (RunClock).
  makeText(win, "ResultText", "", kCenter, {0, 178}, {660, 44}, 25, kGold);
  auto* summary = win->add<WinSummary>();
  summary->medal = look::medalIcon(win, "WinMedal", kCenter, {-200, 88}, 110, 3);
  summary->medalText = makeText(win, "WinMedalText", "", kCenter, {60, 112}, {400, 50}, 38, Color::white(),
                                TextAnchor::MiddleLeft);
  summary->medalText->fontStyle = FontStyle::Bold;
  summary->nextText =
      makeText(win, "WinNextMedal", "", kCenter, {60, 62}, {400, 40}, 26, kSoftText, TextAnchor::MiddleLeft);
  dispatchButton(win, gcObj, "Next", "NEXT LEVEL", kCenter, {0, -40}, {320, 76}, kGreen);
  dispatchButton(win, gcObj, "Restart", "RESTART", kCenter, {0, -132}, {320, 76});
  dispatchButton(win, gcObj, "MainMenu", "MAIN MENU", kCenter, {0, -224}, {320, 76});
  win->setActive(false);
  gc->WinPanel = win;
  return win;
}

// The fail panel, in two variants: with and without the continue offer.
void buildFailPanel(Object* canvas, GameController* gc) {
  Object* gcObj = &gc->object();
  Object* failed = dialogBox(canvas, "FailedPanel", {560, 560});
  makeText(failed, "Title", "TRY AGAIN", kCenter, {0, 210}, {500, 80}, 60, kRed)->fontStyle = FontStyle::Bold;
  Object* withContinue = makeStretch(failed, "Continue_Restart_Menu");
  dispatchButton(withContinue, gcObj, "Continue", "CONTINUE", kCenter, {0, 100}, {320, 80}, kGreen);
  dispatchButton(withContinue, gcObj, "Restart", "RESTART", kCenter, {0, 0}, {320, 80});
  dispatchButton(withContinue, gcObj, "MainMenu", "MAIN MENU", kCenter, {0, -100}, {320, 80});
  Button* skip1 =
      dispatchButton(withContinue, gcObj, "SkipLevel", "SKIP LEVEL", kCenter, {0, -200}, {320, 70}, kPurple);
  Object* restartOnly = makeStretch(failed, "Restart_Menu");
  dispatchButton(restartOnly, gcObj, "Restart", "RESTART", kCenter, {0, 60}, {320, 80});
  dispatchButton(restartOnly, gcObj, "MainMenu", "MAIN MENU", kCenter, {0, -40}, {320, 80});
  Button* skip2 =
      dispatchButton(restartOnly, gcObj, "SkipLevel", "SKIP LEVEL", kCenter, {0, -140}, {320, 70}, kPurple);
  gc->SkipLevelbtn = {skip1, skip2};
  clearOfBanner(failed);
  failed->setActive(false);
  gc->FailedPanel = failed;
  addBannerSlot(failed, BannerSlot::Rectangle);
  gc->Continue_Restart_Menu = withContinue;
  gc->Restart_Menu = restartOnly;
}

// The task-failed panel: the reason of a missed objective or a time-out.
void buildTaskFailedPanel(Object* canvas, GameController* gc) {
  Object* taskFailed = dialogBox(canvas, "TaskFailedPanel", {620, 320});
  makeText(taskFailed, "Title", "TASK FAILED", kCenter, {0, 100}, {560, 70}, 50, kRed)->fontStyle =
      FontStyle::Bold;
  gc->TaskFailedText = makeText(taskFailed, "TaskFailedText", "", kCenter, {0, 20}, {560, 60}, 38);
  Button* ok = makeButton(taskFailed, "TaskFailedOk", "OK", kCenter, {0, -90}, {240, 76});
  ok->onClick.bind(&gc->object(), "GameController", "GameFailed", 0.25f);
  taskFailed->setActive(false);
}

// The continue and skip-level dialogs.
void buildDialogs(Object* canvas, GameController* gc) {
  Object* gcObj = &gc->object();
  Object* cont = dialogBox(canvas, "ContinueLevelDialogue", {640, 420});
  makeText(cont, "Title", "Continue from the last checkpoint?", kCenter, {0, 140}, {600, 60}, 36);
  dispatchButton(cont, gcObj, "ContinueByWatchAd", "WATCH A VIDEO", kCenter, {0, 40}, {360, 80}, kGreen);
  // Dark on the gold button: white on yellow cannot be read.
  Button* pay =
      dispatchButton(cont, gcObj, "ContinueByPayCoins", "PAY 50 COINS", kCenter, {0, -60}, {360, 80}, kGold);
  if (Text* label = labelOf(pay)) label->setColor(kInk);
  closeButton(cont, gcObj, "ContinueCross", {290, 180});
  gc->ContinueFaildText = makeText(cont, "ContinueFaildText", "", kCenter, {0, -150}, {600, 50}, 30, kRed);
  gc->ContinueFaildText->object().setActive(false);
  clearOfBanner(cont);
  cont->setActive(false);
  gc->ContinueLevelDialogue = cont;

  Object* skipDlg = dialogBox(canvas, "SkipLevelDialogue", {600, 340});
  makeText(skipDlg, "Title", "Skip this level for a video?", kCenter, {0, 100}, {560, 60}, 36);
  dispatchButton(skipDlg, gcObj, "SkipLevelYes", "YES", kCenter, {-120, -40}, {200, 80}, kGreen);
  dispatchButton(skipDlg, gcObj, "SkipLevelNo", "NO", kCenter, {120, -40}, {200, 80}, kRed);
  clearOfBanner(skipDlg);
  skipDlg->setActive(false);
  gc->SkipLevelDialogue = skipDlg;
}

// The level instructions: child 0 is the frame with the OK button and the
// medal times, child k + 1 the page of level index k, child 31 the page of a
// free ride. The page's block of lines ends well above the medal row, and the
// row above OK, on every screen.
void buildInstructions(Object* canvas, GameController* gc) {
  Object* instr = makeStretch(canvas, "InstructionsPanel");
  instr->add<Image>()->setColor(kPanelDim);
  Object* frame = makeRect(instr, "InstructionsFrame", kCenter, {0, 0}, {700, 600});
  Image* box = frame->add<Image>();
  box->setColor(kBox);
  box->setShape(Shape::RoundedRect);
  box->cornerRadius = 18;
  dispatchButton(frame, &gc->object(), "InstructionPanelOKbtn", "OK", kCenter, {0, -237}, {240, 76}, kGreen);
  // The medal times: bronze, silver, gold, each a medal and its time.
  Object* row = makeRect(frame, "MedalTimes", kCenter, {0, -140}, {640, 64});
  auto* medals = frame->add<InstructionMedals>();
  medals->row = row;
  for (int m = 1; m <= 3; ++m) {
    const float x = -215.0f + 215.0f * static_cast<float>(m - 1);
    look::medalIcon(row, std::string(kMedalNames[m - 1]) + "Medal", kCenter, {x - 66, 4}, 64, m);
    Text* t = makeText(row, std::string(kMedalNames[m - 1]) + "Time", "", kCenter, {x + 24, 0}, {130, 44}, 28,
                       medalColor(m), TextAnchor::MiddleLeft);
    t->fontStyle = FontStyle::Bold;
    medals->times[m - 1] = t;
  }
  row->setActive(false);
  for (int level = 1; level <= 30; ++level) {
    Text* page = makeText(instr, "Instructions" + std::to_string(level), instructionsOf(level), kCenter,
                          {0, 88}, {640, 310}, 30);
    page->lineSpacing = 1.05f;
    page->object().setActive(false);
  }
  Text* practice = makeText(instr, "InstructionsPractice",
                            "Practice: ride freely, no objectives and no clock. Try a wheelie, a hop, the "
                            "kickers, the slopes, the step, the gap and the low beam.",
                            kCenter, {0, 88}, {640, 310}, 30);
  practice->lineSpacing = 1.05f;
  practice->object().setActive(false);
  instr->setActive(false);
  gc->InstructionsPanel = instr;
}

// The tutorial of the first level: five steps, one shown at a time.
void buildTutorial(Object* canvas, GameController* gc) {
  static const char* kSteps[5] = {
      "Welcome, rider!\nRide over the hills to the finish.",
      "Pass the checkpoints on the way:\nafter a crash you may continue from the last one.",
      "Right hand: hold the green arrow to ride,\nthe red square to brake, the yellow arrow to jump.",
      "Land on your wheels:\nif the rider touches anything, the attempt fails.",
      "Left hand: lean back and forward.\nEvery flip in the air pays 10 coins!",
  };
  Object* tutorial = makeStretch(canvas, "tutorialPanel");
  tutorial->add<Image>()->setColor(Color{0, 0, 0, 0.35f});
  for (int step = 0; step < 5; ++step) {
    Object* s = makeRect(tutorial, "Step" + std::to_string(step), kCenter, {0, 120}, {940, 230});
    Image* card = s->add<Image>();
    card->setColor(kBox);
    card->setShape(Shape::RoundedRect);
    card->cornerRadius = 18;
    // Wide enough that each line of a step stays whole.
    makeText(s, "Text", kSteps[step], kCenter, {0, 35}, {900, 140}, 30)->wrap = false;
    Button* next = makeButton(s, "TutorialStep" + std::to_string(step), step == 4 ? "LET'S RIDE" : "NEXT",
                              kCenter, {0, -70}, {240, 64}, kGreen);
    next->onClick.bind(&gc->object(), "GameController", "tutorialFunctin", step);
    s->setActive(step == 0);
  }
  tutorial->setActive(false);
  gc->tutorialPanel = tutorial;
}

// The pause panel, with the cross-promotion buttons.
void buildPausePanel(Object* canvas, GameController* gc) {
  Object* gcObj = &gc->object();
  Object* pausePanel = dialogBox(canvas, "PausePanel", {560, 520});
  makeText(pausePanel, "Title", "PAUSED", kCenter, {0, 190}, {500, 80}, 60)->fontStyle = FontStyle::Bold;
  dispatchButton(pausePanel, gcObj, "Resume", "RESUME", kCenter, {0, 80}, {320, 80}, kGreen);
  dispatchButton(pausePanel, gcObj, "Restart", "RESTART", kCenter, {0, -20}, {320, 80});
  dispatchButton(pausePanel, gcObj, "MainMenu", "MAIN MENU", kCenter, {0, -120}, {320, 80});
  for (int i = 2; i <= 7; ++i) {
    Button* b = makeButton(pausePanel, "CrossPromo" + std::to_string(i), "", kCenter,
                           {-200.0f + 80.0f * static_cast<float>(i - 2), -210}, {64, 64}, kGold);
    b->onClick.bind(gcObj, "GameController", "OnClick_CrossPromo" + std::to_string(i));
    makeText(&b->object(), "Label", "GAME", kCenter, {0, 0}, {64, 30}, 16, kInk);
    gc->CustomAds.push_back(&b->object());
  }
  clearOfBanner(pausePanel);
  pausePanel->setActive(false);
  gc->PausePanel = pausePanel;
  addBannerSlot(pausePanel, BannerSlot::Rectangle);
}

// The coins panel (outside GamePlay: it stays on top while time stands still).
void buildCoinsPanel(Object* canvas, GameController* gc) {
  Object* gcObj = &gc->object();
  Object* coins = dialogBox(canvas, "CoinsPanel", {600, 340});
  makeText(coins, "Title", "Watch a video for 20 coins?", kCenter, {0, 90}, {560, 60}, 36);
  dispatchButton(coins, gcObj, "CoinsPlusok", "WATCH", kCenter, {0, -40}, {260, 80}, kGreen);
  closeButton(coins, gcObj, "CoinsPlusCross", {270, 140});
  coins->setActive(false);
  gc->CoinsPanel = coins;
}

// The no-connection notice and the loading cover.
void buildNotices(Object* canvas, GameController* gc) {
  Object* noticeArea = makeStretch(canvas, "NoticeArea");
  clearOfBanner(noticeArea);
  Image* noNet = makeImage(noticeArea, "NoInternetonnection", kCenter, Vec2{0, -260}, {560, 70}, kRed,
                           Shape::RoundedRect);
  makeText(&noNet->object(), "Text", "No internet connection", kCenter, {0, 0}, {540, 60}, 32);
  noNet->object().setActive(false);
  gc->NoInternetonnection = &noNet->object();

  Image* loading = makePanel(canvas, "loadingPanel", Color{0.05f, 0.07f, 0.12f, 1});
  makeText(&loading->object(), "Text", "LOADING...", kCenter, {0, 0}, {600, 90}, 60);
  loading->object().setActive(false);
  gc->loadingPanel = &loading->object();
}

}  // namespace

void buildGamePlayScene() {
  LevelTask* lt = nullptr;
  GameController* gc = buildWorld(lt);
  Engine::get().create("RunClock")->add<RunClock>();

  // The canvas; later siblings draw over earlier ones.
  Object* canvas = ui::makeCanvas("Canvas");
  Object* pre = makeStretch(canvas, "PreGamePlay");
  dispatchButton(pre, &gc->object(), "Skip", "SKIP", kBottomRight, {-110, 60}, {180, 70});
  gc->PreGamePlay = pre;

  Object* play = makeStretch(canvas, "GamePlay");
  play->setActive(false);
  gc->GamePlay = play;
  buildHud(play, gc, lt);
  buildMiniMap(play);
  buildRidingControls(play, gc);
  buildLevelText(canvas, gc);
  buildInstructions(canvas, gc);
  buildTutorial(canvas, gc);
  // The pause menu lies above the instructions and the tutorial, which the
  // back key can pause the game over, and below the result panels and their
  // dialogs: a result that comes while paused is never covered.
  buildPausePanel(canvas, gc);
  buildWinPanel(canvas, gc);
  buildFailPanel(canvas, gc);
  buildTaskFailedPanel(canvas, gc);
  buildDialogs(canvas, gc);
  buildCoinsPanel(canvas, gc);
  buildNotices(canvas, gc);

  auto* cover = canvas->add<HudCover>();
  cover->timer = gc->TimerUI;
  cover->timerText = lt->TimerText;
  for (const char* n : {"LevelCoinIcon", "scoreText", "LevelCoinsLabel"})
    if (Object* o = play->findChild(n)) cover->levelCoins.push_back(o);
  cover->covers = {gc->InstructionsPanel, gc->tutorialPanel};
  gc->PausePanel->add<PauseCover>()->under = {gc->InstructionsPanel, gc->tutorialPanel};
}

}  // namespace rf::game
