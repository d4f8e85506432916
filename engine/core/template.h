// Templates: trees of objects loaded by resource path from content/.
// "Levels/Level_3" is content/Levels/Level_3.json. A node is
//   { "name": "Wheel", "tag": "FrontWheel", "layer": "Motorcycle",
//     "active": true, "position": [x, y, z], "rotation": [ex, ey, ez],
//     "scale": [x, y, z] | s,
//     "components": [ { "type": "SphereCollider", "radius": 0.35 }, ... ],
//     "children": [ node, ... ] }
// A node may instead say "template": "Props/Coin" to take another template's
// root with its own name, placement and activity as overrides, and
// "repeat": { "count": n, "step": [dx, dy, dz] } to stand n times, each copy
// shifted by step from the previous one.
// Component fields are read by the component's load(FieldReader&). An object
// field names another object of the same template by its path from the
// template's root ("Body/FrontWheel"; "." is the root); an asset field names a
// registered asset. Any error (malformed JSON, a wrong field type, an unknown
// component or field, a missing object) is a TemplateError naming the file,
// the place in it and what was wrong; nothing is loaded then. A file may nest
// arrays and objects at most 128 deep, every number in it lies within ±1e5, a
// node's scale is not 0 on any axis, and a field read with a range is within it.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace rf {

struct TemplateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One node of a loaded template, kept so that objects can be copied later.
struct TemplateNode {
  nlohmann::json json;
  std::string file;     // "content/Levels/Level_0.json"
  std::string pointer;  // JSON pointer of the node in the file
};

class FieldReader {
 public:
  FieldReader(const nlohmann::json& fields, std::string file, std::string pointer, Object* templateRoot);

  bool has(const std::string& key) const;
  float number(const std::string& key, float def = 0);
  // A number within [min, max]; outside it the load fails with the range.
  float number(const std::string& key, float def, float min, float max);
  int integer(const std::string& key, int def = 0);
  bool boolean(const std::string& key, bool def = false);
  std::string string(const std::string& key, const std::string& def = "");
  std::vector<std::string> strings(const std::string& key);
  std::vector<float> numbers(const std::string& key);
  Vec2 vec2(const std::string& key, Vec2 def = {});
  Vec3 vec3(const std::string& key, Vec3 def = {});
  Color color(const std::string& key, Color def = {});
  // Euler angles in degrees, as a quaternion.
  Quat rotation(const std::string& key, Quat def = {});
  // An object of this template by path; nullptr when the field is absent.
  Object* object(const std::string& key);
  std::vector<Object*> objects(const std::string& key);
  template <class T>
  std::shared_ptr<T> asset(const std::string& key) {
    if (!has(key)) return nullptr;
    std::string n = string(key);
    auto a = Assets::get<T>(n);
    if (!a) fail(key, "no asset named \"" + n + "\"");
    return a;
  }
  // The raw JSON of a field, nullptr when absent (marks it as read).
  const nlohmann::json* raw(const std::string& key);
  [[noreturn]] void fail(const std::string& key, const std::string& message) const;
  // Throws for fields nobody read.
  void finish() const;
  Object* templateRoot() const { return root_; }

 private:
  const nlohmann::json& take(const std::string& key);
  const nlohmann::json& fields_;
  std::string file_, pointer_;
  Object* root_;
  std::vector<std::string> used_;
};

// The content root of the file layer (engine/core/files.h); setting it also
// clears the parse cache.
const std::string& contentDir();
void setContentDir(std::string dir);

// Loads and parses a template (cached after the first load).
std::shared_ptr<const TemplateNode> loadTemplate(const std::string& resourcePath);
// Builds, configures and shows a template under `parent`; the root is named
// "<last path part>(Clone)". Throws TemplateError.
Object* instantiate(const std::string& resourcePath, Object* parent = nullptr);
// Builds a copy of an object made from a template, placed at pos/rot (world).
Object* instantiateCopy(const Object& original, Vec3 pos, Quat rot, Object* parent = nullptr);
// Clears the parse cache (tests that rewrite files).
void clearTemplateCache();

// A field a game gives a meaning on the root of its template files (a
// level's "theme"): the builder accepts it there, checks its value with
// `check` (which throws std::invalid_argument saying what is wrong; the load
// then fails naming the file and the field) and leaves it to the game, which
// reads it from the root object's `source`.
void declareRootField(const std::string& name, std::function<void(const nlohmann::json&)> check = {});

}  // namespace rf
