// The bike controller's rules on a rig turned and pushed by hand: the flip
// bands and their pay-out, the lean torque table and the front-wheel lift,
// the jump push, the brake locks, the keys, the rider's pose, the tyre smoke
// and the airborne field of view.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/bike/sound_manager.h"
#include "game/common/keys.h"
#include "game/content/sounds.h"
#include "tests/unit/support/log_lines.h"

namespace rf::game::test {
namespace {

using Controller = Rig;

// One frame of a flip case: the frame's z angle and whether both wheels are
// off the ground; or an event.
struct FlipStep {
  enum Kind { Angle, Crash, NoContinue } kind = Angle;
  float z = 0;
  bool air = true;
};
FlipStep at(float z, bool air = true) {
  return {FlipStep::Angle, z, air};
}
const FlipStep kCrash{FlipStep::Crash};
const FlipStep kNoContinue{FlipStep::NoContinue};

// A level controller that never wakes: only its fields are read.
GameController* sleepingController() {
  Object* holder = Engine::get().create("GameControllerHolder");
  holder->setActive(false);
  auto* gc = holder->add<GameController>();
  GameController::instance = gc;
  return gc;
}

// The flip message on a canvas of the controller's, hidden as the scene
// builds it.
Object* addFlipMessage(GameController* gc) {
  Object* canvas = ui::makeCanvas("Canvas");
  gc->FlipSuccessText = ui::makeText(canvas, "FlipSuccessText", "", {0.5f, 0.5f}, {0, 0}, {300, 60});
  gc->FlipSuccessText->object().setActive(false);
  return canvas;
}

TEST_F(Controller, FlipBands) {
  struct Case {
    const char* what;
    std::vector<FlipStep> steps;
    int front, back;
  };
  // Readings of one frame each, less than half a turn apart: the short way
  // between two is the way the frame turned (the z angle grows the
  // front-flip way). The rig starts level on the ground.
  const Case cases[] = {
      {"the front way through 215 to above 320 in the air is a front flip",
       {at(100), at(215), at(321)},
       1,
       0},
      {"the back way through 215 to below 30 in the air is a back flip",
       {at(300), at(215), at(120), at(29)},
       0,
       1},
      {"a back flip off a nose-up lip", {at(330, false), at(240), at(215), at(120), at(29)}, 0, 1},
      // The bands are open: a hundredth of a degree outside does not arm or count
      // (a turned rotation does not read back its angle to the last bit).
      {"210 and 220 do not arm", {at(100), at(209.99f), at(220.01f), at(321)}, 0, 0},
      {"just inside 210 arms", {at(100), at(210.01f), at(321)}, 1, 0},
      {"just inside 220 arms", {at(300), at(219.99f), at(120), at(29)}, 0, 1},
      {"320 does not count", {at(100), at(215), at(319.99f)}, 0, 0},
      {"30 does not count", {at(300), at(215), at(120), at(30.01f)}, 0, 0},
      {"a count clears the arm", {at(100), at(215), at(321), at(10), at(330)}, 1, 0},
      // What counts is the rotation since the wheels left the ground.
      {"a back lean falling back up through 320 is no front flip",
       {at(300), at(215), at(300), at(321)},
       0,
       0},
      {"a front lean falling back below 30 is no back flip", {at(100), at(215), at(120), at(29)}, 0, 0},
      {"a turn on the ground is not the flip's", {at(100, false), at(215, false), at(321)}, 0, 0},
      {"two thirds of a turn in the air is not enough", {at(90, false), at(190), at(215), at(321)}, 0, 0},
      {"an armed flip survives landing, a new turn counts",
       {at(100), at(215), at(300, false), at(40), at(140), at(240), at(321)},
       1,
       0},
      {"no count once crashed", {at(100), at(215), kCrash, at(321)}, 0, 0},
      {"no arming after a failed task's crash", {kNoContinue, at(100), at(215), at(321)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (const FlipStep& s : c.steps) {
      if (s.kind == FlipStep::Crash) crashbike->Iscrashed = true;
      if (s.kind == FlipStep::NoContinue) crashbike->isContinue = false;
      if (s.kind != FlipStep::Angle) continue;
      ground(!s.air, !s.air);
      pitchTo(s.z);
      step();  // the ground state follows the sensors
      frames(1);
    }
    EXPECT_EQ(mc->frontfC, c.front);
    EXPECT_EQ(mc->backfC, c.back);
    EXPECT_EQ(settings().getInt(keys::FrontFlipCount), c.front);
    EXPECT_EQ(settings().getInt(keys::BackFlipCount), c.back);
    EXPECT_EQ(settings().getInt(keys::Score), 10 * (c.front + c.back));
  }
}

TEST_F(Controller, CountedFlipPaysAndShowsItsMessageForTwoSeconds) {
  GameController* gc = sleepingController();
  Object* canvas = addFlipMessage(gc);
  gc->totalCoinsText = ui::makeText(canvas, "totalCoinsText", "", {0.5f, 0.5f}, {0, 100}, {300, 60});
  for (Object** icon : {&gc->FrontFImage, &gc->BackFImage}) {
    *icon = ui::makeRect(canvas, "Icon", {0.5f, 0.5f}, {0, 0}, {50, 50});
    ui::makeImage(*icon, "Tick", {0.5f, 0.5f}, {0, 0}, {40, 40}, Color::white());
  }
  rf::test::LogLines log;
  settings().setInt(keys::Score, 7);
  audio::install(false);
  registerSounds();
  audio::waitForClips();
  SoundManager* sm = addSoundManager(Engine::get().create("SoundManager"));
  ASSERT_FALSE(sm->Amazing->isPlaying());

  for (float z : {300.0f, 215.0f, 120.0f, 20.0f}) {  // a back flip
    pitchTo(z);
    ground(false, false);
    step();
    frames(1);
  }
  const std::vector<std::string> lines = log.lines();
  EXPECT_EQ(mc->backfC, 1);
  EXPECT_EQ(settings().getInt(keys::BackFlipCount), 1);
  EXPECT_EQ(settings().getInt(keys::Score), 17);
  EXPECT_EQ(gc->totalCoinsText->text(), "17");
  EXPECT_EQ(gc->FlipSuccessText->text(), "Back Flip 10+");
  EXPECT_EQ(gc->FlipSuccessText->color(), Color::green());
  EXPECT_EQ(gc->BackFImage->child(0)->get<Image>()->color(), Color::green());
  EXPECT_EQ(gc->FrontFImage->child(0)->get<Image>()->color(), Color::white());
  EXPECT_TRUE(gc->FlipSuccessText->object().activeSelf());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "BackFlip Tracked = 1"), lines.end());
  EXPECT_TRUE(sm->Amazing->isPlaying()) << "the flip's sound";
  seconds(1.9f);
  EXPECT_TRUE(gc->FlipSuccessText->object().activeSelf());
  seconds(0.2f);
  EXPECT_FALSE(gc->FlipSuccessText->object().activeSelf());
  GameController::instance = nullptr;
}

TEST_F(Controller, LeanTorqueTableAndFrontWheelLift) {
  // Per physics step of dt: the frame's spin changes by T dt dt / Iz; the
  // front wheel's upward speed by 30 dt / m while driving on the ground.
  struct Case {
    bool left, right, air, accelerate;
    float torque;  // N m about world z
    bool lift;
  };
  const Case cases[] = {
      {true, false, true, false, 2415, false},  {true, false, false, true, 2415, true},
      {true, false, false, false, 7350, false}, {true, false, true, true, 2415, false},
      {false, true, true, false, -1260, false}, {false, true, false, false, -5600, false},
      {false, true, false, true, -5600, true},  {true, true, false, true, 2415, false},
      {true, true, true, false, 2415, false},   {false, false, false, true, 0, true},
  };
  const float dt = Time::kFixedStep;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "left " << c.left << " right " << c.right << " air " << c.air
                                      << " accelerate " << c.accelerate);
    SetUp();
    ground(!c.air, !c.air);
    step();
    mc->BackFlip(c.left);
    mc->FrontFlip(c.right);
    mc->AcceleraterCheck(c.accelerate);
    float w0 = frame->angularVelocity().z, v0 = front->velocity().y;
    step();
    EXPECT_NEAR((frame->angularVelocity().z - w0) * kFrameIz / (dt * dt), c.torque, 1);
    EXPECT_NEAR((front->velocity().y - v0) * kWheelMass / dt, c.lift ? 30 : 0, 0.01);
    EXPECT_NEAR(front->angularVelocity().z, 0, 1e-4) << "the lift acts at the wheel's centre";
  }
}

TEST_F(Controller, JumpPushesOnEveryGroundedStepOnly) {
  const float dt = Time::kFixedStep;
  mc->JumpCheck(true);
  ground(true, false);
  step();
  for (int i = 0; i < 3; ++i) {
    float v0 = frame->velocity().y;
    step();
    EXPECT_NEAR((frame->velocity().y - v0) * 14 / dt, 270, 0.1) << "step " << i;
  }
  ground(false, false);
  step();  // the push of this step still uses the grounded state
  float v0 = frame->velocity().y;
  step();
  EXPECT_NEAR(frame->velocity().y, v0, 1e-5);
}

TEST_F(Controller, BrakeLocksOnlyWithBothWheelsDown) {
  struct Stage {
    bool brake, rearDown, frontDown;
    bool locked;
  };
  const Stage stages[] = {
      {true, true, false, false},    // one wheel up: the locks stay as they are (free)
      {true, true, true, true},      // both down: both lock
      {true, false, false, true},    // lifted while braking: still locked
      {false, false, false, false},  // released: both free at once
  };
  for (const Stage& s : stages) {
    mc->BrakeCheck(s.brake);
    ground(s.rearDown, s.frontDown);
    step();
    step();
    EXPECT_EQ(rear->freezeRotation(), s.locked) << "brake " << s.brake;
    EXPECT_EQ(front->freezeRotation(), s.locked) << "brake " << s.brake;
  }
}

TEST_F(Controller, KeysSetTheControlsUnlessTheInstructionsCoverTheScreen) {
  struct Binding {
    Key key;
    bool Moto_Controller::*flag;
  };
  const Binding bindings[] = {{Key::Right, &Moto_Controller::accelerate},
                              {Key::D, &Moto_Controller::right},
                              {Key::A, &Moto_Controller::left},
                              {Key::W, &Moto_Controller::jump},
                              {Key::S, &Moto_Controller::brake}};
  for (const Binding& b : bindings) {
    SCOPED_TRACE(input::keyName(b.key));
    input::injectKey(b.key, true);
    frames(1);
    EXPECT_TRUE(mc->*b.flag);
    frames(3);
    EXPECT_TRUE(mc->*b.flag) << "held";
    input::injectKey(b.key, false);
    frames(1);
    EXPECT_FALSE(mc->*b.flag);
  }

  GameController* gc = sleepingController();
  gc->InstructionsPanel = Engine::get().create("InstructionsPanel");
  input::injectKey(Key::Right, true);
  frames(1);
  EXPECT_FALSE(mc->accelerate);
  input::injectKey(Key::Right, false);
  frames(1);
  GameController::instance = nullptr;
}

TEST_F(Controller, RiderPoseAndTyreSmokeFollowTheBike) {
  mc->FrontFlip(true);
  frames(1);
  EXPECT_TRUE(animator->getBool("varOne"));
  EXPECT_FALSE(animator->getBool("varTwo"));
  EXPECT_FALSE(animator->getBool("varThree"));
  mc->FrontFlip(false);
  frames(1);
  EXPECT_TRUE(animator->getBool("varThree"));
  animator->object().setActive(false);  // the crash swaps the rider for the ragdoll
  mc->BackFlip(true);
  frames(1);
  EXPECT_FALSE(animator->getBool("varTwo"));
  EXPECT_TRUE(animator->getBool("varThree"));

  ParticleSystem* smoke[] = {mc->tyreBurnoutSmokeRear, mc->tyreBurnoutSmokeFront};
  EXPECT_FALSE(smoke[0]->object().activeSelf()) << "hidden at start-up";
  struct Case {
    float speed;
    bool rearDown, frontDown, plays;
  };
  for (Case c : {Case{5.7f, true, true, true}, Case{5.6f, true, true, false}, Case{8, true, false, false},
                 Case{8, true, true, true}}) {
    ground(c.rearDown, c.frontDown);
    rear->setVelocity({c.speed, 0, 0});
    frames(1);
    for (ParticleSystem* s : smoke) EXPECT_EQ(s->isPlaying(), c.plays) << "speed " << c.speed;
  }
}

// While airborne the HUD's rotation indicator shows how far the bike has
// turned (its way and the degrees, green once far enough to count); a
// landing past half a turn that counted no flip says "almost" for 1.5 s and
// pays nothing; a counted flip or a crash says no "almost".
TEST_F(Controller, RotationIndicatorInTheAirAndAlmostOnALandingPastHalfATurn) {
  struct Case {
    const char* what;
    std::vector<FlipStep> steps;  // in the air, then the landing
    const char* shown;            // the indicator on the last air frame ("" hidden)
    bool almost;
  };
  const Case cases[] = {
      {"a back lean of 200 degrees",
       {at(340), at(270), at(200), at(160), at(160, false)},
       "\u21BA 200\u00B0",
       true},
      {"a front lean of 190 degrees", {at(60), at(130), at(190), at(190, false)}, "\u21BB 190\u00B0", true},
      {"a quarter turn", {at(330), at(270), at(270, false)}, "\u21BA 90\u00B0", false},
      {"a nose that bobs", {at(350), at(5), at(5, false)}, "", false},
      {"a counted back flip", {at(300), at(215), at(120), at(20), at(10, false)}, "\u21BA 340\u00B0", false},
      {"a crash in the air past half a turn", {at(300), at(215), kCrash, at(150), at(150, false)}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    GameController* gc = sleepingController();
    Object* canvas = addFlipMessage(gc);
    gc->RotationText = ui::makeText(canvas, "RotationText", "", {0.5f, 1}, {0, -150}, {300, 60});
    gc->RotationText->object().setActive(false);
    std::string lastShown;
    for (const FlipStep& s : c.steps) {
      if (s.kind == FlipStep::Crash) crashbike->Iscrashed = true;
      if (s.kind != FlipStep::Angle) continue;
      ground(!s.air, !s.air);
      pitchTo(s.z);
      step();
      frames(1);
      if (s.air) lastShown = gc->RotationText->object().activeSelf() ? gc->RotationText->text() : "";
    }
    EXPECT_EQ(lastShown, c.shown);
    EXPECT_FALSE(gc->RotationText->object().activeSelf()) << "hidden on the ground";
    const bool saysAlmost =
        gc->FlipSuccessText->object().activeSelf() && gc->FlipSuccessText->text() == "almost";
    EXPECT_EQ(saysAlmost, c.almost);
    if (c.almost) {
      seconds(1.4f);
      EXPECT_TRUE(gc->FlipSuccessText->object().activeSelf());
      seconds(0.2f);
      EXPECT_FALSE(gc->FlipSuccessText->object().activeSelf());
      EXPECT_EQ(settings().getInt(keys::Score), 0) << "no coins for it";
    }
    GameController::instance = nullptr;
  }
}

TEST_F(Controller, CrashRemovesEveryLock) {
  mc->BrakeCheck(true);
  step();
  step();
  ASSERT_TRUE(rear->freezeRotation());
  mc->RigidBodyConstraintsNone();
  for (Rigidbody* rb : {mc->body, mc->rearWheel, mc->frontWheel, mc->rearFork, mc->frontFork}) {
    EXPECT_EQ(rb->constraints(), RigidbodyConstraints::None) << rb->object().name;
    EXPECT_FALSE(rb->freezeRotation()) << rb->object().name;
  }
}

TEST_F(Controller, FieldOfViewWidensWhileAirborneAndNarrowsOnTheGround) {
  Object* camObj = Engine::get().create("Main Camera");
  camObj->tag = "MainCamera";
  Camera* cam = camObj->add<Camera>();
  cam->fieldOfView = 30;
  ground(false, false);
  step();
  frames(5);  // the first widenings come 0.1 s after the first airborne frame
  float before = cam->fieldOfView;
  frames(10);
  EXPECT_NEAR(cam->fieldOfView - before, 10 * 0.37f, 0.37f + 1e-3f);
  frames(60);
  EXPECT_LE(cam->fieldOfView, 46 + 0.37f + 1e-3f);
  EXPECT_GT(cam->fieldOfView, 46);

  // Nothing is queued while time stands still, and nothing is left behind.
  size_t queued = Engine::get().liveInvokes();
  Time::setTimeScale(0);
  frames(30);
  EXPECT_EQ(Engine::get().liveInvokes(), queued);
  Time::setTimeScale(1);

  ground(true, true);
  step();
  float fov = cam->fieldOfView;
  frames(1);
  EXPECT_NEAR(fov - cam->fieldOfView, 0.82f, 0.4f) << "0.82 per grounded frame (late widenings may land)";
  frames(60);
  EXPECT_LE(cam->fieldOfView, 30);
  EXPECT_GT(cam->fieldOfView, 30 - 0.82f - 1e-3f);
}

TEST_F(BikeWorld, BadBikeFieldsFailNamingTheFieldAndTheValue) {
  struct Case {
    const char* component;
    const char* expect;
  };
  const Case cases[] = {
      {R"({"type": "Moto_Controller", "speed": 0})", "/components/0/speed: must be above 0, found 0"},
      {R"({"type": "WheelRotation", "wheelType": "Middle"})",
       "wheelType: must be \"Front\" or \"Rear\", got \"Middle\""},
  };
  auto dir = std::filesystem::temp_directory_path() / ("rf_bike_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "T");
  const std::string saved = contentDir();
  setContentDir(dir.string());
  for (const Case& c : cases) {
    std::ofstream(dir / "T" / "Bad.json") << R"({"name": "Bad", "components": [)" << c.component << "]}";
    clearTemplateCache();
    try {
      instantiate("T/Bad");
      ADD_FAILURE() << "no error for " << c.component;
    } catch (const TemplateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Bad.json"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Engine::get().findAny("Bad(Clone)"), nullptr) << "nothing is built";
  }
  setContentDir(saved);
  clearTemplateCache();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rf::game::test
