// MeshRenderer: a mesh and a material on an object; the renderer's draw list.
#include "engine/render/mesh_renderer.h"

#include <stdexcept>

#include "engine/core/assets.h"
#include "engine/core/template.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace rf {

namespace {
// A function-local static is built on first use, so a renderer created during static
// initialisation still finds a ready list.
std::vector<MeshRenderer*>& list() {
  static std::vector<MeshRenderer*> v;
  return v;
}

// Turns an inline mesh object into a Mesh. Each check relies on r.fail throwing: the code after it
// reads the value without testing it again. Errors are reported under `key`, such as
// "mesh/vertices/3".
std::shared_ptr<Mesh> meshFromJson(FieldReader& r, const std::string& key, const nlohmann::json& j) {
  auto fail = [&](const std::string& sub, const std::string& msg) { r.fail(key + "/" + sub, msg); };
  for (auto& [k, v] : j.items())
    if (k != "vertices" && k != "triangles" && k != "uv" && k != "smooth" && k != "comment")
      fail(k, "unknown field \"" + k + "\" (vertices, triangles, uv, smooth)");
  auto vec = [&](const nlohmann::json& e, size_t n, const std::string& where) {
    if (!e.is_array() || e.size() != n) fail(where, "expected an array of " + std::to_string(n) + " numbers");
    for (auto& x : e)
      if (!x.is_number()) fail(where, "expected numbers");
  };
  std::vector<Vec3> pos;
  std::vector<Vec2> uv;
  std::vector<uint32_t> tris;
  // The contains() test is needed because operator[] on a const json object must not be given a
  // missing key.
  if (!j.contains("vertices") || !j["vertices"].is_array())
    fail("vertices", "expected an array of [x, y, z]");
  if (!j.contains("triangles") || !j["triangles"].is_array())
    fail("triangles", "expected an array of indices");
  const auto& jv = j["vertices"];
  for (size_t i = 0; i < jv.size(); ++i) {
    vec(jv[i], 3, "vertices/" + std::to_string(i));
    pos.push_back({jv[i][0].get<float>(), jv[i][1].get<float>(), jv[i][2].get<float>()});
  }
  const auto& jt = j["triangles"];
  for (size_t i = 0; i < jt.size(); ++i) {
    // A float such as 2.0 is refused, not rounded. The sign is tested before the cast, which would
    // turn -1 into a huge index.
    if (!jt[i].is_number_integer() || jt[i].get<long long>() < 0)
      fail("triangles/" + std::to_string(i), "expected a vertex index");
    tris.push_back(static_cast<uint32_t>(jt[i].get<long long>()));
  }
  if (j.contains("uv")) {
    const auto& ju = j["uv"];
    if (!ju.is_array()) fail("uv", "expected an array of [u, v]");
    for (size_t i = 0; i < ju.size(); ++i) {
      vec(ju[i], 2, "uv/" + std::to_string(i));
      uv.push_back({ju[i][0].get<float>(), ju[i][1].get<float>()});
    }
  }
  bool smooth = false;
  if (j.contains("smooth")) {
    if (!j["smooth"].is_boolean()) fail("smooth", "expected a boolean");
    smooth = j["smooth"].get<bool>();
  }
  try {
    return Mesh::fromTriangles(pos, tris, uv, smooth);
  } catch (const std::invalid_argument& e) {
    std::string what = e.what();
    // Splits the exception text at its first ": ": the part before it extends the field path, the
    // rest is the message. The messages thrown by fromTriangles must keep that form.
    auto p = what.find(": ");
    r.fail(key + "/" + what.substr(0, p), what.substr(p + 2));
  }
}
}  // namespace

MeshRenderer::MeshRenderer() {
  index_ = list().size();
  list().push_back(this);
}

MeshRenderer::~MeshRenderer() {
  auto& v = list();
  // Removal takes constant time: the last renderer moves into the gap and learns its new place.
  // Destroying B in [A, B, C, D] leaves [A, D, C] with D at index 1, so code that walks the list
  // must not destroy renderers on the way or count on a fixed order.
  if (index_ < v.size() && v[index_] == this) {
    v[index_] = v.back();
    v[index_]->index_ = index_;
    v.pop_back();
  }
}

const std::vector<MeshRenderer*>& MeshRenderer::all() {
  return list();
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  // Clearing the flag makes the next material() call copy the new material instead of handing out
  // the shared one for editing.
  own_ = false;
}

const std::shared_ptr<Material>& MeshRenderer::material() {
  if (!own_) {
    // Without a material the copy is made from "Default", and without that asset from a plain
    // white lit material, so the result is never null. From here on sharedMaterial() returns the
    // copy too.
    auto base = material_ ? material_ : Assets::get<Material>("Default");
    material_ = base ? base->clone() : std::make_shared<Material>();
    own_ = true;
  }
  return material_;
}

void MeshRenderer::load(FieldReader& r) {
  setEnabled(r.boolean("enabled", enabled()));
  // Without a "mesh" field the current mesh stays.
  if (const nlohmann::json* j = r.raw("mesh")) {
    if (j->is_string()) {
      std::string n = j->get<std::string>();
      mesh = Assets::get<Mesh>(n);
      if (!mesh) r.fail("mesh", "no mesh named \"" + n + "\"");
    } else if (j->is_object()) {
      mesh = meshFromJson(r, "mesh", *j);
    } else {
      r.fail("mesh", "expected a mesh name or {\"vertices\": [...], \"triangles\": [...]}");
    }
  }
  // A null result means the field was absent or null, so the current material stays, including an
  // own instance.
  if (auto m = Material::fromField(r, "material")) setSharedMaterial(std::move(m));
  castShadows = r.boolean("castShadows", castShadows);
}

}  // namespace rf
