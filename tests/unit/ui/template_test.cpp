// UI components from templates: fields, event bindings by name, and clear
// errors for bad fields.
#include <filesystem>
#include <fstream>

#include "engine/core/template.h"
#include "tests/unit/ui/fixture.h"

namespace rf::test {
namespace {

// Loads UI objects from JSON templates written to a temporary content folder and checks both good
// and bad ones. A test calls write to put a file in the folder T, then instantiate to build it by
// the path T/name. Good templates are tested by tapping and reading uiJournal; bad ones must throw
// a TemplateError. The content folder is global to the process, so it is saved before each test
// and put back after it.
class UiTemplateTest : public UiTest {
 protected:
  void SetUp() override {
    // The base runs first because it registers Probe, which the templates name as a component
    // type.
    UiTest::SetUp();
    saved_ = contentDir();
    // The process id keeps test programs running at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("rf_ui_templates_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "T");
    setContentDir(dir_.string());
  }
  void TearDown() override {
    // Put back before the folder is deleted, so the engine is never left pointing at a folder that
    // is gone.
    setContentDir(saved_);
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  void write(const std::string& name, const std::string& json) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a load can read it.
    std::ofstream(dir_ / "T" / (name + ".json")) << json;
    // Without this a second write under the same name could be answered from the cache; the error
    // cases below all reuse the name Bad.
    clearTemplateCache();
  }
  std::string saved_;
  std::filesystem::path dir_;
};

// Probe sits on the root only. A binding with no target and one with the target "." both have to
// find it there, and "Volume/Fill" is likewise a path from the root, not from the slider that
// holds it.
constexpr const char* kMenu = R"({
  "name": "Menu",
  "components": [{"type": "Canvas", "sortOrder": 2}, {"type": "Probe"}],
  "children": [
    {"name": "Play",
     "components": [
       {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [200, 80]},
       {"type": "Image", "color": [0.2, 0.4, 0.9, 1], "shape": "RoundedRect", "cornerRadius": 10},
       {"type": "Button",
        "onClick": [{"component": "Probe", "method": "Self", "arg": "self"},
                    {"target": ".", "component": "Probe", "method": "Say", "arg": "go"}],
        "onPointerDown": [{"component": "Probe", "method": "Held", "arg": true}]}],
     "children": [
       {"name": "Text", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Text", "text": "PLAY", "fontSize": 40, "alignment": "MiddleCenter", "fontStyle": "Bold"}]}]},
    {"name": "Volume",
     "components": [
       {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, 100],
        "sizeDelta": [400, 40]},
       {"type": "Slider", "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 7.6,
        "fillRect": "Volume/Fill", "onValueChanged": [{"component": "Probe", "method": "Value"}]}],
     "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}
  ]
})";

TEST_F(UiTemplateTest, ButtonsFromTemplatesCallTheirBoundHandlers) {
  write("Menu", kMenu);
  Object* menu = instantiate("T/Menu");
  EXPECT_EQ(menu->get<Canvas>()->sortOrder(), 2);
  Object* play = menu->findChild("Play");
  // Centred in 1280 x 720: 640 - 100 = 540 and 360 - 40 = 320.
  EXPECT_EQ(ui::worldRectOf(play), (Rect{540, 320, 200, 80}));
  EXPECT_EQ(play->findChild("Text")->get<Text>()->text(), "PLAY");
  tap({640, 360});
  frames(1);
  // The click bindings run in the order of the list. There is no "up" because the template binds
  // no onPointerUp, and no "value" line because loading the slider's value does not notify.
  EXPECT_EQ(uiJournal(), (std::vector<std::string>{"down", "self Play", "say go"}));

  Slider* volume = menu->findChild("Volume")->get<Slider>();
  // With whole numbers on, 7.6 is rounded to 8. The fill's right anchor is the normalized value, 8
  // / 10 = 0.8.
  EXPECT_EQ(volume->value(), 8);
  EXPECT_FLOAT_EQ(volume->fillRect->anchorMax().x, 0.8f);
  volume->setValue(3.2f);
  // 3.2 is rounded to 3 before the handler sees it, and std::to_string prints six decimals.
  EXPECT_EQ(uiJournal().back(), "value 3.000000");
}

TEST_F(UiTemplateTest, BadFieldsAreErrorsNamingTheField) {
  struct Case {
    const char* components;
    const char* message;
  };
  // Each entry is the only component of its template, so the paths all begin with /components/0.
  // The messages are matched as parts of the whole text; the first stops after "Rect," so that the
  // list of shapes may grow.
  const Case cases[] = {
      {R"({"type": "Image", "shape": "Hexagon"})",
       "/components/0/shape: unknown value \"Hexagon\" (one of Rect,"},
      {R"({"type": "Image", "fillAmount": 1.5})", "/components/0/fillAmount: must be from 0 to 1"},
      {R"({"type": "Image", "sprite": "UI/none"})", "/components/0/sprite: no sprite \"UI/none\""},
      {R"({"type": "Text", "fontSize": 0})", "/components/0/fontSize: must be above 0"},
      {R"({"type": "Slider", "minValue": 2, "maxValue": 1})", "/components/0/maxValue: is below minValue"},
      {R"({"type": "Button", "onClick": [{"component": "Probe", "method": "Nope"}]})",
       "/components/0/onClick/0: Probe has no method \"Nope\""},
      {R"({"type": "Button", "onClick": [{"component": "Ghost", "method": "Clicked"}]})",
       "/components/0/onClick/0: no component type \"Ghost\""},
      {R"({"type": "Button", "onClick": [{"target": "Missing", "component": "Probe", "method": "Clicked"}]})",
       "/components/0/onClick/0/target: no object \"Missing\" in this template"},
      {R"({"type": "Button", "onClick": [{"component": "Probe", "method": "Clicked", "args": 1}]})",
       "/components/0/onClick/0/args: unknown field \"args\""},
      {R"({"type": "Button", "onClick": {"component": "Probe"}})",
       "/components/0/onClick: expected a list of bindings"},
      {R"({"type": "Button", "targetGraphic": "."})",
       "/components/0/targetGraphic: \"Bad\" has no Image or Text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.components);
    write("Bad", std::string(R"({"name": "Bad", "components": [)") + c.components + "]}");
    try {
      instantiate("T/Bad");
      // Reached only when instantiate did not throw; without it a bad template that loads would
      // pass unnoticed.
      ADD_FAILURE() << "loaded";
    } catch (const TemplateError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("Bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    // Instances are named with "(Clone)" added. Finding none shows that a failed load leaves no
    // half-built object in the engine.
    EXPECT_EQ(Engine::get().findAny("Bad(Clone)"), nullptr);
  }
}

}  // namespace
}  // namespace rf::test
