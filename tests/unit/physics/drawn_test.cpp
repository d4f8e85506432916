// Bodies as drawn: between their last two physics steps, in frames of any
// rate, without touching what physics and the game read.
#include "engine/render/camera.h"
#include "fixture.h"

namespace rf::test {
namespace {

class DrawnTest : public LoopTest {
 protected:
  // A body gliding along +x at 6 m/s, with a child (a wheel, a mesh) and a
  // camera that follows it.
  struct Rig {
    Object *body, *child, *camera;
    Rigidbody* rb;
  };
  static Rig rig() {
    Rig r;
    r.body = box("Body", {0, 10, 0}, {1, 1, 1});
    r.rb = r.body->get<Rigidbody>();
    r.rb->setUseGravity(false);
    r.child = make("Child", {0, 11, 0}, r.body);
    r.camera = make("Camera", {0, 12, -10});
    r.camera->add<Camera>();
    r.camera->drawnWith = r.body;
    Engine::get().frame(1.0 / 60.0);
    r.rb->setVelocity({6, 0, 0});
    return r;
  }
};

TEST_F(DrawnTest, MovingBodyIsDrawnSomewhereNewInEveryFrameAt60Hz) {
  Rig r = rig();
  float lastDrawn = r.body->drawnPosition().x;
  int stillFrames = 0;
  for (int frame = 0; frame < 60; ++frame) {
    const float before = r.body->position().x;
    Engine::get().frame(1.0 / 60.0);
    const float x = r.body->position().x;
    const float drawn = r.body->drawnPosition().x;
    if (x == before) ++stillFrames;  // no physics step in this frame
    EXPECT_GT(drawn, lastDrawn) << "frame " << frame;
    // Drawn within the latest step, never ahead of physics.
    EXPECT_LE(drawn, x + 1e-4f) << "frame " << frame;
    EXPECT_GE(drawn, x - 6 * 0.02f - 1e-4f) << "frame " << frame;
    // The child and the follow camera move with the drawn body.
    EXPECT_NEAR(r.child->drawnPosition().x - r.child->position().x, drawn - x, 1e-5f);
    const Camera* cam = r.camera->get<Camera>();
    EXPECT_NEAR(cam->drawnPosition().x - r.camera->position().x, drawn - x, 1e-5f);
    lastDrawn = drawn;
  }
  EXPECT_EQ(stillFrames, 10) << "50 steps in 60 frames: physics alone stands still one frame in six";
}

TEST_F(DrawnTest, PlacementWrittenBetweenStepsIsDrawnAsItIs) {
  Rig r = rig();
  for (int i = 0; i < 5; ++i) Engine::get().frame(1.0 / 60.0);
  r.body->setPosition({50, 10, 0});  // a respawn
  for (int frame = 0; frame < 3; ++frame) {
    Engine::get().frame(1.0 / 60.0);
    EXPECT_GE(r.body->drawnPosition().x, 50)
        << "frame " << frame << ": drawn from the new place, not on the way";
  }
}

}  // namespace
}  // namespace rf::test
