// The props that react to the bike: the mine, the coin, the pipe, the switch
// and the chain; and the spinner's two rates.
#include "engine/render/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "tests/unit/props/fixture.h"

namespace rf::game::test {
namespace {

// The callbacks are called by hand with a bare object, so nothing but its name and tag can decide
// the outcome. The RearWheel row carries both, and the Wheel row shows that a wheel's tag alone is
// not enough.
TEST_F(PropsTest, MineGoesOffForWheelNamesNotTags) {
  struct Case {
    const char* name;
    const char* tag;
    bool goesOff;
  };
  const Case cases[] = {
      {"FrontWheel", "Untagged", true},
      {"RearWheel", "RearWheel", true},
      {"Wheel", "FrontWheel", false},  // tagged like a wheel, but not named one
      {"Body", "Body", false},
  };
  for (const Case& c : cases) {
    // The rows share one crash detector, one fail counter and one bomb source. What an earlier
    // blast left is cleared here, or the second row would not find a count of exactly 1 and the
    // silent rows could still hear the bomb.
    GameController::islevelfinish = false;
    settings().setInt(keys::FailNumber, 0);
    sound->BombSound->stop();
    Object* mine = instantiate("Props/Mine");
    frames(1);
    Object* other = make(c.name, c.tag);
    mine->get<MineExplosion>()->onTriggerEnter(hit(other));
    EXPECT_EQ(sound->BombSound->isPlaying(), c.goesOff) << c.name;
    EXPECT_EQ(settings().getInt(keys::FailNumber), c.goesOff ? 1 : 0) << c.name;
    EXPECT_EQ(mine->get<MeshRenderer>()->enabled(), !c.goesOff) << c.name;
  }
}

// Builds just enough of a bike for the blast: a body with a front and a rear joint tied to it. The
// wheel that touches the mine is a separate object without a link to either joint, so the cut
// cannot depend on walking up from the wheel.
TEST_F(PropsTest, MineCutsTheSuspensionsThenItsSecondWheelOnlyPlaysTheSound) {
  Object* frame = make("Frame", "Body");
  auto* body = frame->add<Rigidbody>();
  Object* fork = make("Fork", "FrontSuspension");
  fork->add<Rigidbody>();
  auto* front = fork->add<ConfigurableJoint>();
  front->connectedBody = body;
  Object* arm = make("Arm", "RearSuspension");
  arm->add<Rigidbody>();
  auto* rear = arm->add<HingeJoint>();
  rear->connectedBody = body;
  Object* mine = instantiate("Props/Mine");
  // This second mine is never touched. It is there to show that fading one light leaves the
  // material the mines share alone.
  Object* other = instantiate("Props/Mine");
  auto* light = mine->findChild("Light")->get<MeshRenderer>();
  // Read before the blast, as the reference both for the fade having begun and for the untouched
  // mine.
  const float alpha0 = light->sharedMaterial()->color().a;
  frames(1);

  mine->get<MineExplosion>()->onTriggerEnter(hit(make("FrontWheel")));
  EXPECT_EQ(settings().getInt(keys::FailNumber), 1);
  EXPECT_TRUE(crash->Iscrashed);
  EXPECT_FALSE(front->connectedBody);
  EXPECT_FALSE(rear->connectedBody);
  EXPECT_TRUE(mine->get<Animator>()->enabled()) << "the blast animation starts";

  // Silences the first blast, so that a playing source afterwards can only come from the second
  // wheel.
  sound->BombSound->stop();
  mine->get<MineExplosion>()->onTriggerEnter(hit(make("RearWheel")));
  EXPECT_TRUE(sound->BombSound->isPlaying()) << "the second wheel sounds the bomb again";
  EXPECT_EQ(settings().getInt(keys::FailNumber), 1) << "but the crash detector takes no second crash";

  // The blast's event starts the light's fade: 0.01 of alpha per frame.
  frames(3);
  auto* mx = mine->get<MineExplosion>();
  ASSERT_TRUE(mx->ExpBool);
  // Measured once the fade is already running, so the frames spent waiting for the event do not
  // matter: 20 more frames take off 20 * 0.01 = 0.20, and the 20 after those bring it to 0.40.
  const float a = light->material()->color().a;
  frames(20);
  EXPECT_NEAR(light->material()->color().a, a - 0.20f, 1e-4f);
  frames(20, 30);  // at 30 frames per second the fade is just as fast per frame
  EXPECT_NEAR(light->material()->color().a, a - 0.40f, 1e-4f);
  EXPECT_LT(a, alpha0);
  EXPECT_FLOAT_EQ(other->findChild("Light")->get<MeshRenderer>()->sharedMaterial()->color().a, alpha0)
      << "another mine's light keeps its colour";
}

TEST_F(PropsTest, OtherMixSoundsTheMinesOwnSourceAndHidesIt) {
  Object* mine = instantiate("Props/Mine");
  frames(1);
  auto* own = mine->get<AudioSource>();
  // The source has to start out disabled, or the check after the plain rock would prove nothing.
  ASSERT_FALSE(own->enabled());
  mine->get<MineExplosion>()->onCollisionEnter(hit(make("Rock")));
  EXPECT_FALSE(own->enabled());
  mine->get<MineExplosion>()->onCollisionEnter(hit(make("Rock", "otherMix")));
  EXPECT_TRUE(own->isPlaying());
  EXPECT_FALSE(mine->get<MeshRenderer>()->enabled());
  EXPECT_FALSE(crash->Iscrashed);
}

// Paying and counting down are separate: each row goes from a score of 40 to 41, while LevelsCoin
// drops by one only if it is above 0 and never goes negative.
TEST_F(PropsTest, CoinPaysOneEvenWhenTheLevelNeedsNoMoreCoins) {
  struct Case {
    int levelsCoin;
    int leftAfter;
  };
  for (Case c : {Case{3, 2}, Case{1, 0}, Case{0, 0}}) {
    // Wipes the levelsCoin key the earlier rows wrote; the last row checks that the key is absent.
    settings().deleteAll();
    settings().setInt(keys::Score, 40);
    gc->LevelsCoin = c.levelsCoin;
    // A marker no count can produce, so finding it again shows that the text was not written.
    gc->scoreText->setText("-");
    Object* coin = instantiate("Props/Coin");
    frames(1);
    auto* pay = coin->get<ScoreScript>();
    pay->onTriggerEnter(hit(make("Wheel", "FrontWheel")));  // only the frame takes coins
    EXPECT_EQ(settings().getInt(keys::Score), 40);
    EXPECT_TRUE(coin->activeSelf());

    pay->onTriggerEnter(hit(make("Frame", "Body")));
    EXPECT_EQ(settings().getInt(keys::Score), 41) << c.levelsCoin;
    EXPECT_EQ(gc->totalCoinsText->text(), "41");
    EXPECT_EQ(gc->LevelsCoin, c.leftAfter);
    if (c.levelsCoin > 0) {
      EXPECT_EQ(settings().getInt(keys::levelsCoin), c.leftAfter);
      EXPECT_EQ(gc->scoreText->text(), std::to_string(c.leftAfter));
    } else {
      EXPECT_FALSE(settings().hasKey(keys::levelsCoin)) << "a finished objective is not written";
      EXPECT_EQ(gc->scoreText->text(), "-");
    }
    EXPECT_FALSE(coin->activeSelf());
  }
}

TEST_F(PropsTest, PipeTurnsOpaqueOneSecondAfterTheLatestWheelLeaves) {
  Object* pipe = instantiate("Props/Pipe");
  frames(1);
  auto* script = pipe->get<PipeScript>();
  // Looks the material up at each call, so it reads the alpha the renderer has at that moment.
  auto alpha = [&] { return pipe->findChild("Tube")->get<MeshRenderer>()->material()->color().a; };
  Object* front = make("FrontWheel", "FrontWheel");
  Object* rear = make("RearWheel", "RearWheel");
  Object* rock = make("Rock");

  script->onCollisionEnter(hit(rock));
  EXPECT_FLOAT_EQ(alpha(), 1);
  script->onCollisionEnter(hit(front));
  script->onCollisionEnter(hit(rear));
  EXPECT_FLOAT_EQ(alpha(), 0.3f);
  script->onCollisionExit(hit(front));
  seconds(0.5f);
  script->onCollisionExit(hit(rear));
  seconds(0.9f);
  EXPECT_FLOAT_EQ(alpha(), 0.3f) << "1.4 s after the first wheel left, 0.9 s after the last";
  seconds(0.2f);
  EXPECT_FLOAT_EQ(alpha(), 1);

  // One wheel leaving while the other still rides it: opaque a second later.
  script->onCollisionEnter(hit(front));
  script->onCollisionEnter(hit(rear));
  script->onCollisionExit(hit(rear));
  seconds(0.9f);
  EXPECT_FLOAT_EQ(alpha(), 0.3f);
  seconds(0.2f);
  EXPECT_FLOAT_EQ(alpha(), 1);
}

// The switch is not handed the barrier, so the wall has to be in the scene for it to act on.
TEST_F(PropsTest, SwitchAndChainAnswerOnlyToTheirWheels) {
  Object* barrier = instantiate("Props/Barrier");
  Object* wall = barrier->findChild("Wall");
  Object* sw = instantiate("Props/Switch");
  Object* chain = instantiate("Props/Chain");
  frames(1);
  auto* trigger = sw->get<objectTrigger>();
  trigger->onCollisionEnter(hit(make("Body", "Body")));
  EXPECT_TRUE(wall->get<MeshRenderer>()->enabled());
  trigger->onCollisionEnter(hit(make("RearWheel", "RearWheel")));
  EXPECT_FALSE(wall->get<MeshRenderer>()->enabled());
  // The collider must go along with the picture, or the bike would hit a wall it cannot see.
  EXPECT_FALSE(wall->get<MeshCollider>()->enabled());

  Object* first = chain->findChild("First");
  Object* second = chain->child(1);
  Object* third = chain->child(2);
  // A piece's animator stays disabled until it is set off, so its enabled flag tells whether the
  // piece has started.
  auto started = [](Object* piece) { return piece->get<Animator>()->enabled(); };
  first->get<SetMassCenter>()->onTriggerEnter(hit(make("RearWheel", "RearWheel")));
  EXPECT_FALSE(started(first)) << "only the front wheel starts a chain";
  first->get<SetMassCenter>()->onTriggerEnter(hit(make("FrontWheel", "FrontWheel")));
  EXPECT_TRUE(started(first));
  // Contact is passed on by hand, one piece at a time. The third piece stays still because nothing
  // has touched it: a piece that starts does not start the whole chain.
  second->get<SetMassCenter>()->onCollisionEnter(hit(first));
  EXPECT_TRUE(started(second)) << "a piece starts its neighbour";
  EXPECT_FALSE(started(third));
}

TEST_F(PropsTest, SpinnerPerFrameWithIsRotateAndPerSecondWithout) {
  struct Case {
    bool isRotate;
    double fps;
    float degrees;  // after one second
  };
  // A speed of 1 is one degree per frame, so half the frame rate turns half as far: 60 or 30
  // degrees in a second. A speed of 45 is degrees per second and gives 45 at either rate.
  const Case cases[] = {{true, 60, 60}, {true, 30, 30}, {false, 60, 45}, {false, 30, 45}};
  for (Case c : cases) {
    Object* o = make("Spinner");
    auto* r = o->add<Rotate>();
    r->isRotate = c.isRotate;
    r->_myAxis = Rotate::y;
    r->speed = c.isRotate ? 1 : 45;
    frames(1, c.fps);  // the first frame starts it
    const float before = o->localEulerAngles().y;
    frames(static_cast<int>(c.fps), c.fps);
    // Wrapped because the angle may pass 360 between the two readings, which would make the plain
    // difference negative.
    EXPECT_NEAR(wrap360(o->localEulerAngles().y - before), c.degrees, 0.05f) << c.isRotate << " " << c.fps;
    Engine::get().destroy(o);
  }
}

}  // namespace
}  // namespace rf::game::test
