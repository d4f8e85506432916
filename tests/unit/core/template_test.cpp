// Templates: building, references, nesting, copies and every kind of error.
#include <filesystem>
#include <fstream>

#include "engine/core/template.h"
#include "fixture.h"

namespace rf::test {
namespace {

// These tests build object trees from JSON files in a temporary copy of the test data, so a test
// can write broken templates beside the good ones. Holder is the component those templates name:
// it reads a number and an object reference, which lets a test see whether fields and references
// arrived. One test checks a full tree and a runtime copy of part of it. The other rewrites a
// single file with one mistake after another and checks the error text and the object count.
class Holder : public Component {
 public:
  float speed = 1;
  Object* target = nullptr;
  bool awokeWithFields = false;
  void load(FieldReader& r) override {
    speed = r.number("speed", speed);
    target = r.object("target");
  }
  void awake() override { awokeWithFields = true; }
};

class TemplateTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The JSON files name this component by string, so it has to be registered before a template
    // that uses it is instantiated.
    Registry::add<Holder>("Holder");
    // The process id keeps test processes running at the same time out of each other's folders.
    dir = std::filesystem::temp_directory_path() / ("rf_tpl_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "T");
    for (auto& f : std::filesystem::directory_iterator(std::string(RIDGEFLIP_TEST_DATA) + "/content/T"))
      std::filesystem::copy_file(f.path(), dir / "T" / f.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    setContentDir(dir.string());
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The folder goes only after the engine has been torn down, and the content directory is
    // global, so it is pointed back at the real content for later tests.
    std::filesystem::remove_all(dir);
    setContentDir(RIDGEFLIP_CONTENT_DIR);
  }
  void write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // The cache is cleared because the same name is written repeatedly and an earlier parse could
    // be served again.
    std::ofstream(dir / "T" / (name + ".json")) << text;
    clearTemplateCache();
  }
  std::filesystem::path dir;
};

TEST_F(TemplateTest, BuildsTreeWithFieldsReferencesNestingAndRepeats) {
  Object* root = instantiate("T/Rig");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "Rig(Clone)");
  EXPECT_EQ(root->tag, "Motorcycle");
  auto* h = root->get<Holder>();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->speed, 48);
  EXPECT_TRUE(h->awokeWithFields);
  ASSERT_TRUE(h->target);
  EXPECT_EQ(h->target->name, "FrontWheel");
  EXPECT_NEAR(h->target->position().x, 1, 1e-5);
  EXPECT_NEAR(h->target->position().y, 0.5, 1e-5);
  EXPECT_NEAR(h->target->localEulerAngles().z, 90, 1e-3);
  // An assertion rather than an expectation, because the loop indexes children 1 to 3. Child 0 is
  // Body, and the coins sit at x = 5, 7 and 9.
  ASSERT_EQ(root->childCount(), 4);  // Body + three coins
  for (int i = 0; i < 3; ++i) {
    Object* coin = root->child(1 + i);
    EXPECT_EQ(coin->name, "Coin");
    EXPECT_EQ(coin->tag, "Coin");
    EXPECT_NEAR(coin->localPosition().x, 5 + 2 * i, 1e-5);
    EXPECT_EQ(coin->get<Holder>()->target, coin) << "a nested template's references are its own";
  }
  // The source coin's target is the coin itself. In the copy it must point at the copy, not back
  // at the original, and only the instantiated root gains the "(Clone)" suffix.
  Object* copy = instantiateCopy(*root->child(1), {0, 9, 0}, Quat{});
  EXPECT_EQ(copy->name, "Coin(Clone)");
  EXPECT_NEAR(copy->position().y, 9, 1e-5);
  EXPECT_EQ(copy->get<Holder>()->target, copy);
}

TEST_F(TemplateTest, ErrorsNameFilePlaceAndCauseAndLoadNothing) {
  struct Case {
    const char* text;
    const char* expect;
  };
  // Malformed JSON is located by line number, the other mistakes mostly by a JSON pointer. The
  // text is saved as T/Bad, so the case that nests "T/Bad" includes itself and ends only at the
  // depth limit.
  const Case cases[] = {
      {R"({ "children": [ { "name": "A" ] })", "Bad.json:1:"},
      {R"({ "components": [ { "type": "Nope" } ] })", "/components/0/type: unknown component type \"Nope\""},
      {R"({ "components": [ { "type": "Holder", "speed": "fast" } ] })",
       "/components/0/speed: expected a number, found a string"},
      {R"({ "components": [ { "type": "Holder", "sped": 3 } ] })", "/components/0/sped: unknown field"},
      {R"({ "components": [ { "type": "Holder", "target": "No/Such" } ] })", "no object \"No/Such\""},
      {R"({ "position": [1, 2] })", "/position: expected an array of 3 numbers"},
      {R"({ "children": [ { "template": "T/Missing" } ] })", "/children/0/template:"},
      {R"({ "children": [ { "template": "T/Bad" } ] })", "more than 64 deep"},
      {R"({ "colour": 1 })", "/colour: unknown node field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write("Bad", c.text);
    // Counted before each attempt, so objects left over from a half-built tree would show as a
    // difference.
    size_t before = Engine::get().objectCount();
    try {
      instantiate("T/Bad");
      ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("Bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.expect), std::string::npos) << what;
    }
    EXPECT_EQ(Engine::get().objectCount(), before) << "nothing is loaded";
  }
  // A missing file and a path that climbs out of the content folder must both surface as
  // TemplateError, the type callers catch.
  EXPECT_THROW(instantiate("T/Absent"), TemplateError);
  EXPECT_THROW(instantiate("../etc/passwd"), TemplateError);
}

}  // namespace
}  // namespace rf::test
