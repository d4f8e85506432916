// The automation commands press, hold, release and `expect text`, run as
// scripts against a small scene built here.
#include "engine/automation/script.h"
#include "tests/unit/ui/fixture.h"

namespace rf::test {
namespace {

void buildScene() {
  Object* controller = Engine::get().create("Controller");
  controller->add<Probe>();
  Object* canvas = ui::makeCanvas("Canvas");
  Button* go = ui::makeButton(canvas, "Go", "GO", {0.5f, 0.5f}, {0, 0}, {200, 100});
  go->onPointerDown.bind(controller, "Probe", "Held", true);
  go->onPointerUp.bind(controller, "Probe", "Held", false);
  go->onClick.bindSelf(controller, "Probe", "Self");
  ui::makeButton(canvas, "Buried", "", {0, 1}, {150, -100}, {200, 100});
  // Sheet shares Buried's anchor and offset, is larger (300 x 150 over 200 x 100) and comes later,
  // so it covers the button wholly; being nearly transparent does not let a press through.
  ui::makeImage(canvas, "Sheet", {0, 1}, {150, -100}, {300, 150}, {1, 1, 1, 0.2f});
  ui::makeButton(canvas, "Ghost", "", {1, 1}, {-150, -100}, {200, 100})->object().setActive(false);
  ui::makeButton(canvas, "Grey", "", {1, 0.5f}, {-150, 0}, {200, 100})->setInteractable(false);
  for (const char* n : {"Gas", "Lean"}) {
    Button* b = ui::makeButton(canvas, n, "", n[0] == 'G' ? Vec2{1, 0} : Vec2{0, 0},
                               n[0] == 'G' ? Vec2{-100, 100} : Vec2{100, 100}, {150, 150});
    // The handlers fire after this loop has ended, so each captures its own copy of the name.
    std::string name = n;
    b->onPointerDown.add([name] { uiJournal().push_back(name + " down"); });
    b->onPointerUp.add([name] { uiJournal().push_back(name + " up"); });
  }
  ui::makeText(canvas, "Score", "42", {0.5f, 1}, {0, -40}, {200, 60});
  Object* panel = ui::makeRect(canvas, "Panel", {0.5f, 0}, {0, 200}, {300, 100});
  Object* inner = ui::makeStretch(panel, "Inner");
  ui::makeText(inner, "Label", "LEVEL  3", {0.5f, 0.5f}, {0, 0}, {300, 100})->object().setActive(false);
  // A second "Score", inside another object.
  Object* copy = Engine::get().create("Copy");
  // Two levels below Copy and made after the canvas's Score, so the plain name finds the canvas's
  // and a path is needed to reach this one.
  Engine::get().create("Score", Engine::get().create("Inner", copy))->setPosition({7, 8, 0});
}

class ScriptTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // SetUp runs before every test, so the scene is registered only when an earlier test has not
    // done it.
    if (!Engine::get().hasScene("UiScene")) Engine::get().registerScene(90, "UiScene", buildScene);
  }
  static automation::Result run(const std::string& text) {
    automation::Script s = automation::parse("ui.script", "load UiScene\n" + text);
    return automation::run(s, [] { Engine::get().frame(1.0 / 60.0); });
  }
};

TEST_F(ScriptTest, PressGoesThroughThePointerPathToTheHandlers) {
  automation::Result r = run("press Go\n");  // no frame after it: the press acts at once
  EXPECT_TRUE(r.passed) << r.message;
  EXPECT_EQ(uiJournal(), (std::vector<std::string>{"down", "up", "self Go"}));
  // The game sees the finger in the next frame, as a real tap.
  Engine::get().frame(1.0 / 60.0);
  EXPECT_TRUE(Input::getMouseButtonDown(0) && Input::getMouseButtonUp(0));
  ASSERT_EQ(Input::touchCount(), 1);
  // Go is anchored at the middle with no offset: half of 1280 x 720 is (640, 360).
  EXPECT_EQ(ui::screenToCanvas(Input::getTouch(0).position), (Vec2{640, 360}));
}

TEST_F(ScriptTest, PressFailsClearlyWhenNoFingerCouldReachTheButton) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"press Buried", "ui.script:2: press: button Buried is covered by Sheet"},
      {"press Ghost", "ui.script:2: press: no active button named Ghost"},
      {"hold Nobody", "ui.script:2: hold: no active button named Nobody"},
      {"press Grey", "ui.script:2: press: button Grey is not interactable"},
      {"release Go", "ui.script:2: release: button Go is not held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    automation::Result r = run(std::string(c.line) + "\nframes 1\n");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.message, c.message);
    // The journal is not cleared between cases, so a stray handler call fails the later cases too.
    EXPECT_TRUE(uiJournal().empty());
  }
}

TEST_F(ScriptTest, HoldsAreSeparateFingers) {
  automation::Result r = run("hold Gas\nhold Lean\nframes 2\nrelease Gas\n");
  ASSERT_TRUE(r.passed) << r.message;
  EXPECT_EQ(uiJournal(), (std::vector<std::string>{"Gas down", "Lean down", "Gas up"}));
  EXPECT_TRUE(Engine::get().find("Lean")->get<Button>()->pressed());
  Engine::get().frame(1.0 / 60.0);
  EXPECT_TRUE(Input::getMouseButton(0)) << "Lean's finger is still down";
  r = run("hold Gas\nhold Gas\n");
  EXPECT_EQ(r.message, "ui.script:3: hold: button Gas is already held");
}

TEST_F(ScriptTest, HoldingAnotherButtonNeedsMultiTouch) {
  Input::multiTouchEnabled = false;
  automation::Result r = run("hold Gas\nhold Lean\n");
  EXPECT_EQ(r.message,
            "ui.script:3: hold: multi-touch is disabled, so Lean cannot be touched while Gas is held");
}

// "A/B": B among the descendants of A, where another B comes first.
TEST_F(ScriptTest, APathNamesAPartOfOneObject) {
  // Inner may be named or left out. Label exists, but not below Copy, so Copy/Label is missing;
  // Panel/Label is found though inactive.
  automation::Result r =
      run("expect near Copy/Score 7 8 0.01\nexpect near Copy/Inner/Score 7 8 0.01\nexpect active Copy/Score\n"
          "expect text Panel/Label \"LEVEL  3\"\nexpect inactive Panel/Label\nexpect missing Copy/Label\n"
          "expect missing Nobody/Score\n");
  EXPECT_TRUE(r.passed) << r.message;
  r = run("expect near Score 7 8 0.01\n");
  EXPECT_FALSE(r.passed) << "the first Score is the canvas's";
}

TEST_F(ScriptTest, ExpectTextReadsTheObjectOrItsFirstDescendantWithText) {
  // Panel has no text itself: the answer comes from Label, two levels down and inactive.
  automation::Result r =
      run("expect text Score \"42\"\nexpect text Panel \"LEVEL  3\"\nexpect text Go \"GO\"\n");
  EXPECT_TRUE(r.passed) << r.message;
  r = run("expect text Controller \"x\"\n");
  EXPECT_EQ(r.message, "ui.script:2: expected text of \"Controller\" = \"x\", found an object without text");
}

}  // namespace
}  // namespace rf::test
