// Registration of the render components and the default assets.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/registry.h"
#include "engine/render/render.h"

namespace rf::render {

namespace {

// The neutral palette every scene may draw from: soft, slightly warm colours
// that read well under the default light.
const std::vector<NamedMaterial>& palette() {
  // Built once, on the first call. Both install() and defaultMaterialNames() read this table, so
  // an entry added here is registered and listed together. A texture named here, as Wood names
  // Grid, must be registered before addMaterials() runs on the table.
  static const std::vector<NamedMaterial> p = {
      {"Default", {0.78f, 0.78f, 0.76f}},
      {"White", {0.95f, 0.95f, 0.93f}},
      {"Black", {0.08f, 0.08f, 0.09f}},
      {"Grey", {0.55f, 0.56f, 0.58f}},
      {"DarkGrey", {0.25f, 0.26f, 0.28f}},
      {"Red", {0.86f, 0.20f, 0.18f}},
      {"Orange", {0.96f, 0.55f, 0.16f}},
      {"Yellow", {0.98f, 0.84f, 0.22f}},
      {"Green", {0.36f, 0.72f, 0.30f}},
      {"DarkGreen", {0.17f, 0.42f, 0.20f}},
      {"Blue", {0.20f, 0.42f, 0.85f}},
      {"LightBlue", {0.50f, 0.74f, 0.95f}},
      {"Purple", {0.55f, 0.32f, 0.78f}},
      {"Pink", {0.95f, 0.52f, 0.68f}},
      {"Brown", {0.50f, 0.33f, 0.20f}},
      {"Wood", {0.74f, 0.52f, 0.32f}, MaterialKind::Lit, "Grid", 0.5f},
      {"Metal", {0.66f, 0.69f, 0.73f}},
      {"Rubber", {0.12f, 0.12f, 0.13f}},
      {"Glass", {0.70f, 0.86f, 0.95f, 0.35f}},
      {"Unlit", {1, 1, 1}, MaterialKind::Unlit},
      {"ReflectiveFloor", {0.30f, 0.32f, 0.36f}, MaterialKind::ReflectiveFloor},
  };
  return p;
}

std::shared_ptr<Texture> gridTexture() {
  // Light tiles with a soft darker seam: reads as panels or planks.
  const int n = 64;
  std::vector<uint8_t> px(n * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Distance in texels to the nearest edge, 0 on the border itself. For x = 1, y = 30 the two
      // inner minimums are 1 and 30, so d is 1 and the texel gets 215. When the texture repeats,
      // the borders of neighbouring tiles meet and the seam is twice as wide.
      int d = std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
      uint8_t v = d == 0 ? 170 : (d == 1 ? 215 : 245);
      uint8_t* p = &px[(y * n + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  return std::make_shared<Texture>(n, n, Texture::Format::RGBA8, std::move(px));
}

}  // namespace

// Makes a new material for each entry and registers it under the entry's name. The texture is
// looked up by name during this call, so it has to be registered earlier; an entry without one
// skips the lookup.
void addMaterials(const std::vector<NamedMaterial>& materials) {
  for (const auto& n : materials) {
    auto m = std::make_shared<Material>(n.color, n.kind);
    m->name = n.name;
    if (n.texture) m->setMainTexture(Assets::get<Texture>(n.texture));
    m->worldTiling = n.worldTiling;
    m->emission = n.emission;
    m->castsShadows = n.castsShadows;
    Assets::add<Material>(n.name, m);
  }
}

std::vector<std::string> defaultMaterialNames() {
  std::vector<std::string> out;
  for (const auto& m : palette()) out.push_back(m.name);
  // The two skies are not in the palette because install() builds them by hand. Their names are
  // repeated here and must be kept the same as there.
  out.push_back("SkyDay");
  out.push_back("SkyDusk");
  return out;
}

void install() {
  Registry::add<Camera>("Camera");
  Registry::add<MeshRenderer>("MeshRenderer");
  Registry::add<Light>("Light");
  Registry::add<Sky>("Sky");
  // The methods are registered by name so that callers such as an Animator's clip events can reach
  // them.
  Registry::add<ParticleSystem>("ParticleSystem")
      .method<&ParticleSystem::play>()
      .method<&ParticleSystem::stop>()
      .method<&ParticleSystem::clear>();
  Registry::add<Animator>("Animator");

  // The component registrations above run on every call, while the assets below are made only on
  // the first, so a repeated install() does not replace them.
  static bool assetsMade = false;
  if (assetsMade) return;
  assetsMade = true;
  Assets::add<Mesh>("Box", Mesh::box());
  Assets::add<Mesh>("Wedge", Mesh::wedge());
  Assets::add<Mesh>("Cylinder", Mesh::cylinder());
  Assets::add<Mesh>("Sphere", Mesh::sphere());
  Assets::add<Mesh>("Capsule", Mesh::capsule());
  Assets::add<Mesh>("Quad", Mesh::quad());
  Assets::add<Mesh>("Plane", Mesh::plane());

  Assets::add<Texture>("White", std::make_shared<Texture>(1, 1));
  Assets::add<Texture>("Checker", Texture::checker(64, 2, {1, 1, 1}, {0.91f, 0.91f, 0.91f}));
  Assets::add<Texture>("Grid", gridTexture());

  // Comes after the textures, since Wood looks up Grid while it is being made.
  addMaterials(palette());
  // addMaterials() sets no horizon, zenith or ground, so the sky materials are filled in directly.
  auto day = std::make_shared<Material>(Color{}, MaterialKind::Sky);
  day->name = "SkyDay";
  day->horizon = {0.82f, 0.90f, 0.97f};
  day->zenith = {0.23f, 0.48f, 0.85f};
  day->ground = {0.60f, 0.66f, 0.70f};
  Assets::add<Material>("SkyDay", day);
  auto dusk = std::make_shared<Material>(Color{}, MaterialKind::Sky);
  dusk->name = "SkyDusk";
  dusk->horizon = {0.98f, 0.68f, 0.45f};
  dusk->zenith = {0.22f, 0.20f, 0.45f};
  dusk->ground = {0.42f, 0.34f, 0.38f};
  Assets::add<Material>("SkyDusk", dusk);
}

}  // namespace rf::render
