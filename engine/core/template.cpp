// Template loading, building and copying.
#include "engine/core/template.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"

namespace rf {
using nlohmann::json;

namespace {
// Loaded templates by resource path, shared by all loads. Being a function-local static it exists
// from the first call, whatever the order of initialisation. Entries are shared and const, so a
// holder keeps its document after the cache is cleared.
std::map<std::string, std::shared_ptr<const TemplateNode>>& cache() {
  static std::map<std::string, std::shared_ptr<const TemplateNode>> c;
  return c;
}

// The article is part of the text because callers put it straight after "found ". Integer,
// unsigned and floating values all take the default branch and read as "a number".
const char* typeName(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::discarded:
      return "nothing";
    default:
      return "a number";
  }
}

// Every error with a known node goes through here, giving for example "a.json: /scale: a scale of
// 0 on an axis". An empty pointer means the document's root and is printed as "/". Since it never
// returns, callers use the checked value directly after it.
[[noreturn]] void failAt(const std::string& file, const std::string& pointer, const std::string& msg) {
  throw TemplateError(file + ": " + (pointer.empty() ? "/" : pointer) + ": " + msg);
}

// The deepest nesting of arrays and objects a template file may have. The
// game's files nest about 15 deep; the bound comes before parsing, so that a
// hostile file cannot exhaust the stack of the code that copies subtrees.
constexpr int kMaxJsonDepth = 128;

// "FILE:LINE:COL" of byte `at` of `text`.
std::string placeIn(const std::string& file, const std::string& text, size_t at) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return file + ":" + std::to_string(line) + ":" + std::to_string(col);
}

// Throws when brackets outside strings nest deeper than kMaxJsonDepth.
void checkNesting(const std::string& file, const std::string& text) {
  // Only the depth is counted. Whether brackets match in kind or number is left to the parser,
  // which runs after this check.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character too, so that \" does not end the string and brackets after it
      // are not counted as structure.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The depth is raised before the test: 128 open brackets pass and the 129th throws, with its
      // own line and column.
      if (++depth > kMaxJsonDepth)
        throw TemplateError(placeIn(file, text, i) + ": nests more than " + std::to_string(kMaxJsonDepth) +
                            " deep");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

// Every number of a template (a position, a size, a speed, a count) lies
// within ±kMaxNumber: the world is a few kilometres wide, and a value beyond
// that is a typing error that would make a level unplayable without a word.
// Fields that need a narrower range check it where they are read.
constexpr double kMaxNumber = 1e5;

// Works character by character in one pass, so the "~" of an inserted "~1" is not escaped again:
// the key "a/b~" becomes "a~1b~0".
std::string escapePointer(const std::string& key) {  // "~" and "/" as a JSON pointer spells them
  std::string out;
  for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return out;
}

std::string numberText(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Throws for the first number of `j` outside ±kMaxNumber, with its pointer.
void checkNumbers(const json& j, const std::string& file, const std::string& ptr) {
  // Recursion is bounded because loadTemplate has already run checkNesting on the text. The
  // pointer grows by a key or an index at each level, so the message names the exact value.
  if (j.is_object()) {
    for (auto& [k, v] : j.items()) checkNumbers(v, file, ptr + "/" + escapePointer(k));
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) checkNumbers(j[i], file, ptr + "/" + std::to_string(i));
  } else if (j.is_number()) {
    double v = j.get<double>();
    // The finiteness test is separate because a NaN compares false with every bound. Exactly
    // 100000 and -100000 are accepted.
    if (!std::isfinite(v) || std::fabs(v) > kMaxNumber)
      failAt(file, ptr, numberText(v) + " is out of range [-1e+05, 1e+05]");
  }
}

// A lone number stands for all three axes, so "scale": 2 reads as (2, 2, 2). Positions, rotations
// and steps take the same short form.
Vec3 readVec3(const json& j, const std::string& file, const std::string& ptr) {
  if (j.is_number()) {
    float s = j.get<float>();
    return {s, s, s};
  }
  // The size is tested before the elements, since indexing a const json array past its end is
  // undefined.
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    failAt(file, ptr, std::string("expected an array of 3 numbers, found ") + typeName(j));
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Extra keys allowed at the top of a template file, each with its checker. They are filled by
// declareRootField and consulted by Builder::build.
std::map<std::string, std::function<void(const json&)>, std::less<>>& rootFields() {
  static std::map<std::string, std::function<void(const json&)>, std::less<>> fields;
  return fields;
}

// A component that is attached but not yet configured. `fields` points into the template's
// document, not to a copy, so that document has to stay alive until buildAndShow has read it. For
// an included template it is the cache that holds it by then. `root` is the object against which
// paths in the fields are resolved.
struct PendingConfig {
  Component* component;
  const json* fields;
  std::string file, pointer;
  Object* root;
};

// A tree being built, not yet known to the engine: its root owns the whole
// tree (an object's children are plain pointers until the engine adopts it),
// so a tree dropped on an error goes whole.
struct TreeDeleter {
  // Children go first, then the object itself. The list is copied so that the loop stays valid
  // even if deleting a child alters its parent's list.
  void operator()(Object* o) const {
    for (Object* k : std::vector<Object*>(o->children())) (*this)(k);
    delete o;
  }
};
using Tree = std::unique_ptr<Object, TreeDeleter>;

// State of one buildAndShow call: `configs` collects components in build order, and `depth` counts
// the build calls now open. An error leaves `depth` raised, which does no harm because the
// exception abandons the whole builder.
struct Builder {
  std::vector<PendingConfig> configs;
  int depth = 0;

  // Applies name/tag/layer/active/placement keys of `node` to `o`.
  void applyCommon(Object* o, const json& node, const std::string& file, const std::string& ptr,
                   bool withName) {
    // Keys that are absent leave the object as it is. That is what lets a node including a
    // template override only what it names: the template's own values were applied by the inner
    // build, and this runs again with the outer node.
    if (auto it = node.find("name"); it != node.end() && withName) {
      if (!it->is_string())
        failAt(file, ptr + "/name", std::string("expected a string, found ") + typeName(*it));
      o->name = it->get<std::string>();
    }
    if (auto it = node.find("tag"); it != node.end()) {
      if (!it->is_string())
        failAt(file, ptr + "/tag", std::string("expected a string, found ") + typeName(*it));
      o->tag = it->get<std::string>();
    }
    if (auto it = node.find("layer"); it != node.end()) {
      if (!it->is_string())
        failAt(file, ptr + "/layer", std::string("expected a layer name, found ") + typeName(*it));
      // A negative index means no layer could be had for the name, so it is refused before it
      // reaches the object.
      int l = layers::byName(it->get<std::string>());
      if (l < 0) failAt(file, ptr + "/layer", "no free layer for \"" + it->get<std::string>() + "\"");
      o->layer = l;
    }
    if (auto it = node.find("active"); it != node.end()) {
      if (!it->is_boolean())
        failAt(file, ptr + "/active", std::string("expected a boolean, found ") + typeName(*it));
      o->setActive(it->get<bool>());
    }
    if (auto it = node.find("position"); it != node.end())
      o->setLocalPosition(readVec3(*it, file, ptr + "/position"));
    if (auto it = node.find("rotation"); it != node.end())
      o->setLocalRotation(Quat::euler(readVec3(*it, file, ptr + "/rotation")));
    // Only exact zeros are refused; negative scales pass.
    if (auto it = node.find("scale"); it != node.end()) {
      Vec3 s = readVec3(*it, file, ptr + "/scale");
      // A flat object has no size for its colliders and meshes to take.
      if (s.x == 0 || s.y == 0 || s.z == 0) failAt(file, ptr + "/scale", "a scale of 0 on an axis");
      o->setLocalScale(s);
    }
  }

  // Builds one node (not yet registered with the engine). `root` is the root
  // of the template file the node belongs to (nullptr: this node is it).
  Tree build(const json& node, const std::string& file, const std::string& ptr, Object* root) {
    // Counts children and included templates alike: the root is level 1 and level 65 fails. A
    // template including itself would otherwise recurse without end, because its document comes
    // straight from the cache each time.
    if (++depth > 64) failAt(file, ptr, "templates nest more than 64 deep (a template including itself?)");
    if (!node.is_object()) failAt(file, ptr, std::string("expected an object node, found ") + typeName(node));
    static const char* known[] = {"name",  "tag",        "layer",    "active",   "position", "rotation",
                                  "scale", "components", "children", "template", "repeat",   "comment"};
    // Unknown keys are errors, so a misspelt field is reported and not ignored.
    for (auto& [k, v] : node.items()) {
      if (std::find(std::begin(known), std::end(known), k) != std::end(known)) continue;
      auto declared = rootFields().find(k);
      // Declared root fields count only at the top of a file. A non-null `root` means a node below
      // the top, and a non-empty `ptr` means a copy of an inner node, which is built without a
      // root.
      if (root || !ptr.empty() || declared == rootFields().end())
        failAt(file, ptr + "/" + k, "unknown node field \"" + k + "\"");
      // A field declared with an empty function accepts any value. A checker reports a bad value
      // by throwing std::invalid_argument, which is turned here into an error with file and
      // pointer.
      if (declared->second) try {
          declared->second(v);
        } catch (const std::invalid_argument& e) {
          failAt(file, ptr + "/" + k, e.what());
        }
    }

    Tree o;
    if (auto it = node.find("template"); it != node.end()) {
      if (!it->is_string())
        failAt(file, ptr + "/template", std::string("expected a resource path, found ") + typeName(*it));
      std::shared_ptr<const TemplateNode> sub;
      try {
        sub = loadTemplate(it->get<std::string>());
      } catch (const TemplateError& e) {
        // Wraps the inner error with the place of the include, so nested failures read as a chain
        // from the outermost file inward.
        failAt(file, ptr + "/template", e.what());
      }
      // Passing no root makes the included template its own context: paths in its components
      // resolve inside it, not in the including file.
      o = build(sub->json, sub->file, "", nullptr);
      const std::string& path = it->get<std::string>();
      // Without a name of its own the object takes the last part of the path, "props/Crate" giving
      // "Crate". A path without a slash is used whole, as npos + 1 is 0. A name on the including
      // node still wins, as applyCommon runs next.
      if (!sub->json.contains("name")) o->name = path.substr(path.find_last_of('/') + 1);
    } else {
      o.reset(new Object("Object"));
      // Keeps a copy of this node's JSON with its place, from which instantiateCopy can later
      // rebuild the object even if the cache has been cleared.
      o->source = std::make_shared<TemplateNode>(TemplateNode{node, file, ptr});
    }
    applyCommon(o.get(), node, file, ptr, true);
    // At the top of a file the new object is itself the root; further down the root is handed on
    // unchanged.
    Object* ctxRoot = root ? root : o.get();
    if (auto it = node.find("components"); it != node.end()) {
      if (!it->is_array())
        failAt(file, ptr + "/components", std::string("expected an array, found ") + typeName(*it));
      for (size_t i = 0; i < it->size(); ++i) {
        const json& cj = (*it)[i];
        std::string cptr = ptr + "/components/" + std::to_string(i);
        if (!cj.is_object()) failAt(file, cptr, std::string("expected an object, found ") + typeName(cj));
        auto t = cj.find("type");
        if (t == cj.end() || !t->is_string()) failAt(file, cptr + "/type", "missing component type");
        const ComponentType* ct = Registry::find(t->get<std::string>());
        // A registered type may have no factory, as Registry::add sets one only for
        // default-constructible types. Such a type cannot be named in a template.
        if (!ct || !ct->create)
          failAt(file, cptr + "/type", "unknown component type \"" + t->get<std::string>() + "\"");
        auto c = ct->create();
        Component* raw = c.get();
        o->attach(std::move(c));
        // Reading the fields waits until the whole tree stands, because a field may name an object
        // that is built later. The raw pointer stays good since the object now owns the component.
        configs.push_back({raw, &cj, file, cptr, ctxRoot});
      }
    }
    if (auto it = node.find("children"); it != node.end()) {
      if (!it->is_array())
        failAt(file, ptr + "/children", std::string("expected an array, found ") + typeName(*it));
      for (size_t i = 0; i < it->size(); ++i) {
        const json& ch = (*it)[i];
        std::string chptr = ptr + "/children/" + std::to_string(i);
        // "repeat" is read here by the parent, not by the child's own build. Copying one repeated
        // object therefore gives a single object.
        int count = 1;
        Vec3 step;
        if (ch.is_object())
          if (auto r = ch.find("repeat"); r != ch.end()) {
            if (!r->is_object() || !r->contains("count") || !(*r)["count"].is_number_integer())
              failAt(file, chptr + "/repeat", "expected { \"count\": n, \"step\": [dx, dy, dz] }");
            count = (*r)["count"].get<int>();
            // A count of 0 is valid: the child is not built, and so its fields are not checked
            // either.
            if (count < 0 || count > 10000)
              failAt(file, chptr + "/repeat/count", "count out of range 0..10000");
            if (r->contains("step")) step = readVec3((*r)["step"], file, chptr + "/repeat/step");
          }
        for (int k = 0; k < count; ++k) {
          Object* c = build(ch, file, chptr, ctxRoot).release();
          c->setParent(o.get(), false);  // o's tree owns it now
          // Each copy is built afresh from the same node and moved by k steps from the node's own
          // position. With position [1, 0, 0], step [2, 0, 0] and count 3, the copies stand at x =
          // 1, 3 and 5.
          if (k > 0) c->setLocalPosition(c->localPosition() + step * static_cast<float>(k));
        }
      }
    }
    --depth;
    return o;
  }
};

}  // namespace

// ---------------- FieldReader ----------------

FieldReader::FieldReader(const json& fields, std::string file, std::string pointer, Object* root)
    : fields_(fields), file_(std::move(file)), pointer_(std::move(pointer)), root_(root) {
  // Builder::build has already read "type", so finish() must not report it as unknown.
  used_.push_back("type");
}

// Asking does not mark the key as used; a field that is only tested for is still rejected by
// finish().
bool FieldReader::has(const std::string& key) const {
  return fields_.contains(key);
}

// Every reader fetches its value through here, which is how finish() knows the key. Call has()
// first: at() throws a json exception for a missing key, without file or pointer.
const json& FieldReader::take(const std::string& key) {
  used_.push_back(key);
  return fields_.at(key);
}

void FieldReader::fail(const std::string& key, const std::string& message) const {
  failAt(file_, pointer_ + "/" + key, message);
}

float FieldReader::number(const std::string& key, float def) {
  if (!has(key)) return def;
  const json& j = take(key);
  if (!j.is_number()) fail(key, std::string("expected a number, found ") + typeName(j));
  return j.get<float>();
}

// The default is returned unchecked and may lie outside the range, for instance to mark "not
// given".
float FieldReader::number(const std::string& key, float def, float min, float max) {
  if (!has(key)) return def;
  float v = number(key, def);
  // Written as a negated "inside" test so that a NaN fails as well.
  if (!(v >= min && v <= max))
    fail(key, numberText(v) + " is out of range [" + numberText(min) + ", " + numberText(max) + "]");
  return v;
}

// A number written with a fraction or exponent, such as 3.0, is stored as floating and refused.
// The conversion to int cannot overflow for loaded templates, as checkNumbers limits them to
// ±100000.
int FieldReader::integer(const std::string& key, int def) {
  if (!has(key)) return def;
  const json& j = take(key);
  if (!j.is_number_integer()) fail(key, std::string("expected an integer, found ") + typeName(j));
  return j.get<int>();
}

bool FieldReader::boolean(const std::string& key, bool def) {
  if (!has(key)) return def;
  const json& j = take(key);
  if (!j.is_boolean()) fail(key, std::string("expected a boolean, found ") + typeName(j));
  return j.get<bool>();
}

std::string FieldReader::string(const std::string& key, const std::string& def) {
  if (!has(key)) return def;
  const json& j = take(key);
  if (!j.is_string()) fail(key, std::string("expected a string, found ") + typeName(j));
  return j.get<std::string>();
}

// A missing key and an empty array both give an empty list; a caller that must tell them apart can
// ask has().
std::vector<std::string> FieldReader::strings(const std::string& key) {
  std::vector<std::string> out;
  if (!has(key)) return out;
  const json& j = take(key);
  if (!j.is_array()) fail(key, std::string("expected an array of strings, found ") + typeName(j));
  for (auto& e : j) {
    if (!e.is_string()) fail(key, "expected an array of strings");
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::vector<float> FieldReader::numbers(const std::string& key) {
  std::vector<float> out;
  if (!has(key)) return out;
  const json& j = take(key);
  if (!j.is_array()) fail(key, std::string("expected an array of numbers, found ") + typeName(j));
  for (auto& e : j) {
    if (!e.is_number()) fail(key, "expected an array of numbers");
    out.push_back(e.get<float>());
  }
  return out;
}

Vec2 FieldReader::vec2(const std::string& key, Vec2 def) {
  if (!has(key)) return def;
  const json& j = take(key);
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    fail(key, std::string("expected an array of 2 numbers, found ") + typeName(j));
  return {j[0].get<float>(), j[1].get<float>()};
}

Vec3 FieldReader::vec3(const std::string& key, Vec3 def) {
  if (!has(key)) return def;
  return readVec3(take(key), file_, pointer_ + "/" + key);
}

// Alpha defaults to 1 when three values are given: [1, 0.5, 0] reads as (1, 0.5, 0, 1). The values
// are not limited to 0..1.
Color FieldReader::color(const std::string& key, Color def) {
  if (!has(key)) return def;
  const json& j = take(key);
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    fail(key, std::string("expected a colour [r, g, b] or [r, g, b, a], found ") + typeName(j));
  for (auto& e : j)
    if (!e.is_number()) fail(key, "expected a colour of numbers");
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
}

Quat FieldReader::rotation(const std::string& key, Quat def) {
  if (!has(key)) return def;
  return Quat::euler(readVec3(take(key), file_, pointer_ + "/" + key));
}

// A missing key and an explicit null both mean no object. A path that is given must resolve: "."
// or an empty string is the template's root, anything else is searched from that root, and a miss
// is an error.
Object* FieldReader::object(const std::string& key) {
  if (!has(key)) return nullptr;
  const json& j = take(key);
  if (j.is_null()) return nullptr;
  if (!j.is_string()) fail(key, std::string("expected an object path, found ") + typeName(j));
  std::string path = j.get<std::string>();
  Object* o = (path == "." || path.empty()) ? root_ : root_->findChild(path);
  if (!o) fail(key, "no object \"" + path + "\" in this template");
  return o;
}

// Same paths as object(), but null entries are refused, so the list holds no null pointers. Order
// and duplicates are kept as written.
std::vector<Object*> FieldReader::objects(const std::string& key) {
  std::vector<Object*> out;
  if (!has(key)) return out;
  const json& j = take(key);
  if (!j.is_array()) fail(key, std::string("expected an array of object paths, found ") + typeName(j));
  for (auto& e : j) {
    if (!e.is_string()) fail(key, "expected an array of object paths");
    std::string path = e.get<std::string>();
    Object* o = (path == "." || path.empty()) ? root_ : root_->findChild(path);
    if (!o) fail(key, "no object \"" + path + "\" in this template");
    out.push_back(o);
  }
  return out;
}

// For fields with a structure of their own: the key counts as used, and checking the value's type
// and contents is up to the caller. The pointer lives only as long as the template's document.
const json* FieldReader::raw(const std::string& key) {
  if (!has(key)) return nullptr;
  return &take(key);
}

// Call this after the component has read everything, since any key not taken by then is reported
// as unknown. "comment" is always allowed.
void FieldReader::finish() const {
  for (auto& [k, v] : fields_.items())
    if (std::find(used_.begin(), used_.end(), k) == used_.end() && k != "comment")
      failAt(file_, pointer_ + "/" + k, "unknown field \"" + k + "\"");
}

// ---------------- loading ----------------

const std::string& contentDir() {
  return files::contentRoot();
}
// Cache keys are paths relative to the content directory, so after a change of directory the same
// key could mean another file.
void setContentDir(std::string dir) {
  files::setContentRoot(std::move(dir));
  cache().clear();
}
void clearTemplateCache() {
  cache().clear();
}

// Returns the cached document, or reads, checks and caches it. The order matters: nesting is
// bounded before the parser and the recursive checks run, and only a document that passed every
// check is stored. A failed load is not remembered, so the next call reads the file again.
std::shared_ptr<const TemplateNode> loadTemplate(const std::string& resourcePath) {
  if (auto it = cache().find(resourcePath); it != cache().end()) return it->second;
  // Refuses any path containing "..", even inside a name. The empty test comes first because the
  // last one looks at the first character.
  if (resourcePath.empty() || resourcePath.find("..") != std::string::npos || resourcePath[0] == '/')
    throw TemplateError("template \"" + resourcePath + "\": not a resource path under content/");
  std::string file = files::pathOf(resourcePath + ".json");
  std::string text, why;
  if (!files::tryRead(resourcePath + ".json", text, why))
    throw TemplateError(why + "; no such template \"" + resourcePath + "\"");
  checkNesting(file, text);
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // Drops the library's prefix with its exception id and position, as placeIn already gives the
    // place.
    if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    throw TemplateError(placeIn(file, text, e.byte) + ": malformed JSON: " + what);
  } catch (const json::exception& e) {  // a number beyond the range of a double
    throw TemplateError(file + ": malformed JSON: " + e.what());
  }
  checkNumbers(j, file, "");
  auto node = std::make_shared<TemplateNode>(TemplateNode{std::move(j), file, ""});
  cache()[resourcePath] = node;
  return node;
}

namespace {
// Builds the tree of `node` (a whole template, or a node inside one: `ptr`),
// reads its components' fields and hands it to the engine to show. `node`
// must outlive the call (the caller holds its template).
Object* buildAndShow(const json& node, const std::string& file, const std::string& ptr,
                     const std::string& rootName, Object* parent, const Vec3* pos, const Quat* rot) {
  // Works in three stages: build the whole tree, let each component read its fields, then hand the
  // tree to the engine. An error in the first two frees the tree through its deleter, so the
  // engine never sees a half-configured object.
  Builder b;
  Tree root = b.build(node, file, ptr, nullptr);
  for (auto& pc : b.configs) {
    FieldReader r(*pc.fields, pc.file, pc.pointer, pc.root);
    pc.component->load(r);
    // Runs straight after load(), while the reader still knows which keys this component took.
    r.finish();
  }
  // Replaces the name only after the fields are read, so during load() the root still has its
  // template name.
  root->name = rootName;
  if (pos) root->setLocalPosition(*pos);
  if (rot) root->setLocalRotation(*rot);
  // The engine takes the children over one by one.
  Object* shown = Engine::get().adopt(std::unique_ptr<Object>(root.release()), parent);
  // Under a parent the local values set above are not yet the wanted world values. With an
  // unrotated, unscaled parent at x = 10 and `pos` at x = 12, the object would stand at 22;
  // setting the world position brings it to 12, local 2. Without a parent local and world agree,
  // so nothing is left to do.
  if (parent && (pos || rot)) {
    // pos/rot are world values.
    if (pos) shown->setPosition(*pos);
    if (rot) shown->setRotation(*rot);
  }
  return shown;
}
}  // namespace

// Declaring a name again replaces its checker. It must be declared before a template using the
// field is built, or build() reports the field as unknown.
void declareRootField(const std::string& name, std::function<void(const json&)> check) {
  rootFields()[name] = std::move(check);
}

// The root is named after the last part of the path: "props/Crate" gives "Crate(Clone)", whatever
// name the template sets. `doc` keeps the document alive for the whole build.
Object* instantiate(const std::string& resourcePath, Object* parent) {
  auto doc = loadTemplate(resourcePath);
  std::string base = resourcePath.substr(resourcePath.find_last_of('/') + 1);
  return buildAndShow(doc->json, doc->file, "", base + "(Clone)", parent, nullptr, nullptr);
}

// Rebuilds from the JSON the original was made from, so changes made to it or its children since
// then are not carried over. Only the current name is taken, hence a copy of "Crate(Clone)" is
// "Crate(Clone)(Clone)". `pos` and `rot` are world values and replace those of the node.
Object* instantiateCopy(const Object& original, Vec3 pos, Quat rot, Object* parent) {
  if (!original.source) throw TemplateError("object \"" + original.name + "\" was not made from a template");
  const std::shared_ptr<const TemplateNode> source = original.source;  // the original may go meanwhile
  return buildAndShow(source->json, source->file, source->pointer, original.name + "(Clone)", parent, &pos,
                      &rot);
}

}  // namespace rf
