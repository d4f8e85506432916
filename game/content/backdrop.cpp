// A world's backdrop: the land, the silhouettes and the ridges (backdrop.h).
#include "game/content/backdrop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/assets.h"
#include "engine/render/render.h"

namespace rf::game {

namespace {

constexpr float kPi = 3.14159265f;
// Along x: the track's whole length and what the camera, turned towards the
// road ahead, sees beyond its ends.
constexpr float kFromX = -450, kToX = 2600;

// A small deterministic generator, so a world looks the same every time.
struct Rng {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

// Smooth 1-D value noise in [0, 1].
float noise1(float x, uint32_t seed) {
  auto at = [seed](int i) {
    uint32_t h = static_cast<uint32_t>(i) * 374761393u + seed * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  };
  const int i = static_cast<int>(std::floor(x));
  const float f = x - static_cast<float>(i), t = f * f * (3 - 2 * f);
  return at(i) + (at(i + 1) - at(i)) * t;
}

// The skyline's height at x, 0..1 (times the world's ridge height).
float skyline(Skyline kind, float x, uint32_t seed) {
  switch (kind) {
    case Skyline::Rolling:
      return 0.6f * noise1(x / 90, seed) + 0.4f * noise1(x / 35, seed + 1);
    case Skyline::Dunes: {
      // Long windward slopes and short steep lee faces.
      const float p = x / 70 + noise1(x / 200, seed) * 2;
      const float f = p - std::floor(p);
      const float crest = f < 0.78f ? f / 0.78f : (1 - f) / 0.22f;
      return (0.35f + 0.65f * noise1(std::floor(p), seed + 2)) * crest * crest * (3 - 2 * crest);
    }
    case Skyline::Mesas: {
      // Flat tops, steep sides, a lower shelf between them.
      const float n = noise1(x / 60, seed);
      const float top = std::clamp((n - 0.42f) * 12, 0.0f, 1.0f);
      return 0.18f + 0.12f * noise1(x / 15, seed + 3) + top * (0.6f + 0.2f * noise1(x / 300, seed + 4));
    }
    case Skyline::Peaks: {
      const float a = 1 - std::fabs(2 * (x / 110 - std::floor(x / 110)) - 1);
      const float b = 1 - std::fabs(2 * (x / 47 - std::floor(x / 47)) - 1);
      return 0.15f + 0.6f * a * (0.5f + 0.5f * noise1(x / 110, seed)) + 0.25f * b * noise1(x / 20, seed + 5);
    }
    case Skyline::Harbour:
      return 0.15f + 0.25f * noise1(x / 120, seed);
    case Skyline::Jagged: {
      const float b = 1 - std::fabs(2 * (x / 38 - std::floor(x / 38)) - 1);
      return 0.25f + 0.45f * noise1(x / 80, seed) + 0.3f * b * noise1(x / 13, seed + 6);
    }
  }
  return 0;
}

std::shared_ptr<Material> litMaterial(const std::string& name, Color c) {
  auto m = std::make_shared<Material>(c);
  m->name = name;
  return m;
}

// Vertices and triangles being gathered into one mesh.
struct Builder {
  std::vector<Vertex> v;
  std::vector<uint32_t> i;

  uint32_t vertex(Vec3 p, Vec3 n) {
    v.push_back({p, n.normalized(), {p.x * 0.1f, p.y * 0.1f}});
    return static_cast<uint32_t>(v.size() - 1);
  }
  // Corners in order around the face, their cross product pointing out of
  // it (the engine's front faces wind the other way: the view is
  // left-handed).
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { i.insert(i.end(), {a, c, b, a, d, c}); }
  // A face of its own (flat normal) from four corners, counter-clockwise as
  // seen from the side it faces.
  void face(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const Vec3 n = cross(b - a, c - a);
    const uint32_t k = vertex(a, n);
    vertex(b, n);
    vertex(c, n);
    vertex(d, n);
    quad(k, k + 1, k + 2, k + 3);
  }
  void box(Vec3 lo, Vec3 hi) {
    const Vec3 a{lo.x, lo.y, lo.z}, b{hi.x, lo.y, lo.z}, c{hi.x, hi.y, lo.z}, d{lo.x, hi.y, lo.z};
    const Vec3 e{lo.x, lo.y, hi.z}, f{hi.x, lo.y, hi.z}, g{hi.x, hi.y, hi.z}, h{lo.x, hi.y, hi.z};
    face(a, d, c, b);  // -z, towards the camera
    face(b, c, g, f);  // +x
    face(e, h, d, a);  // -x
    face(d, h, g, c);  // top
  }
  // A cone (or a cylinder when top > 0) standing on `base`, smooth sides.
  void cone(Vec3 base, float radius, float height, float top = 0, int segments = 7) {
    const uint32_t first = static_cast<uint32_t>(v.size());
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 out{std::cos(a), radius > top ? (radius - top) / height : 0, std::sin(a)};
      vertex(base + Vec3{std::cos(a) * radius, 0, std::sin(a) * radius}, out);
      vertex(base + Vec3{std::cos(a) * top, height, std::sin(a) * top}, out);
    }
    for (int s = 0; s < segments; ++s) {
      const uint32_t k = first + static_cast<uint32_t>(s) * 2;
      quad(k, k + 1, k + 3, k + 2);
    }
  }
  // A rounded lump (a squashed low-poly sphere), for crowns and bushes.
  void lump(Vec3 c, Vec3 r, int segments = 7, int rings = 4) {
    const uint32_t first = static_cast<uint32_t>(v.size());
    for (int y = 0; y <= rings; ++y) {
      const float t = kPi * static_cast<float>(y) / static_cast<float>(rings);
      for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const Vec3 n{std::sin(t) * std::cos(a), -std::cos(t), std::sin(t) * std::sin(a)};
        vertex(c + Vec3{n.x * r.x, n.y * r.y, n.z * r.z}, n);
      }
    }
    for (int y = 0; y < rings; ++y)
      for (int s = 0; s < segments; ++s) {
        const uint32_t k = first + static_cast<uint32_t>(y * (segments + 1) + s);
        quad(k, k + static_cast<uint32_t>(segments) + 1, k + static_cast<uint32_t>(segments) + 2, k + 1);
      }
  }
  std::shared_ptr<Mesh> mesh() {
    auto m = std::make_shared<Mesh>(std::move(v), std::move(i));
    m->doubleSided = true;
    return m;
  }
};

// The land behind the track: flat at the track's height out to 70 m, then
// down to where the ridges stand, with a wall at its front that closes the
// view behind the pits.
std::shared_ptr<Mesh> land() {
  Builder b;
  const float y = -0.03f, z0 = 3.05f;
  b.face({kFromX, -30, z0}, {kFromX, y, z0}, {kToX, y, z0}, {kToX, -30, z0});
  b.face({kFromX, y, z0}, {kFromX, y, 70}, {kToX, y, 70}, {kToX, y, z0});
  b.face({kFromX, y, 70}, {kFromX, -14, 100}, {kToX, -14, 100}, {kToX, y, 70});
  return b.mesh();
}

// One layer of ridges: a slanted face from below the land up to the
// skyline, every `step` metres, smooth-shaded.
std::shared_ptr<Mesh> ridge(const Theme& t, int layer, float z, float base, float height, float step) {
  Builder b;
  const uint32_t seed = 17u + static_cast<uint32_t>(layer) * 31u;
  std::vector<float> h;
  for (float x = kFromX - 600; x <= kToX + 600; x += step)
    h.push_back(base + height * skyline(t.skyline, x + 1000.0f * static_cast<float>(layer), seed));
  const float slope = 0.6f;
  for (size_t k = 0; k < h.size(); ++k) {
    const float x = kFromX - 600 + step * static_cast<float>(k);
    const float hl = h[k > 0 ? k - 1 : k], hr = h[k + 1 < h.size() ? k + 1 : k];
    const Vec3 n{-(hr - hl) / (2 * step), 1, -slope};
    b.vertex({x, -40, z - (h[k] + 40) * slope}, n);
    b.vertex({x, h[k], z}, n);
  }
  for (uint32_t k = 0; k + 1 < h.size(); ++k) b.quad(k * 2, k * 2 + 1, k * 2 + 3, k * 2 + 2);
  return b.mesh();
}

// The harbour's far side: warehouses and towers as a row of blocks.
std::shared_ptr<Mesh> skylineBlocks(float z, float height, uint32_t seed) {
  Builder b;
  Rng r{seed};
  for (float x = kFromX - 600; x < kToX + 600;) {
    const float w = r.range(14, 40), h = height * r.range(0.25f, 1.0f) * (r.next() < 0.12f ? 1.8f : 1.0f);
    b.box({x, -20, z}, {x + w, h - 8, z + r.range(10, 30)});
    x += w + r.range(0, 8);
  }
  return b.mesh();
}

// Silhouettes between the land's scenery and the ridges: two meshes, the
// trunks (or masts) and the crowns (or arms), each one draw call.
void silhouettes(const Theme& t, std::shared_ptr<Mesh>& stems, std::shared_ptr<Mesh>& crowns) {
  Builder s, c;
  Rng r{97};
  for (float z : {30.0f, 42.0f, 56.0f})
    for (float x = -120; x < 1400; x += r.range(7, 15)) {
      const float zz = z + r.range(-4, 4), k = r.range(0.8f, 1.35f);
      const Vec3 at{x + r.range(-2, 2), -0.05f, zz};
      switch (t.flora) {
        case Flora::Broadleaf:
          s.cone(at, 0.35f * k, 3.2f * k, 0.25f * k, 5);
          c.lump(at + Vec3{0, 4.2f * k, 0}, Vec3{2.2f, 1.9f, 2.2f} * k);
          c.lump(at + Vec3{1.0f, 3.4f * k, 0.6f}, Vec3{1.5f, 1.3f, 1.5f} * k, 6, 3);
          c.lump(at + Vec3{-1.1f, 3.6f * k, -0.4f}, Vec3{1.4f, 1.2f, 1.4f} * k, 6, 3);
          break;
        case Flora::Pines:
          s.cone(at, 0.3f * k, 1.6f * k, 0.2f * k, 5);
          c.cone(at + Vec3{0, 1.2f * k, 0}, 2.0f * k, 3.0f * k);
          c.cone(at + Vec3{0, 2.9f * k, 0}, 1.55f * k, 2.7f * k);
          c.cone(at + Vec3{0, 4.5f * k, 0}, 1.1f * k, 2.6f * k);
          break;
        case Flora::Cacti:
          if (r.next() < 0.55f) break;  // sparse
          s.cone(at, 0.45f * k, 4.5f * k, 0.4f * k, 6);
          c.cone(at + Vec3{0.45f * k, 1.8f * k, 0}, 0.28f * k, 1.6f * k, 0.26f * k, 5);
          c.cone(at + Vec3{-0.45f * k, 2.4f * k, 0}, 0.26f * k, 1.3f * k, 0.24f * k, 5);
          if (r.next() < 0.5f) c.lump(at + Vec3{r.range(-3, 3), 0.3f, 2}, Vec3{1.6f, 0.9f, 1.3f} * k, 6, 3);
          break;
        case Flora::Cranes:
          if (z < 40 || r.next() < 0.75f) {
            // Stacks of containers.
            if (r.next() < 0.6f)
              for (int level = 0, n = 1 + static_cast<int>(r.range(0, 3)); level < n; ++level)
                c.box({at.x, 2.6f * static_cast<float>(level), zz},
                      {at.x + 6.1f, 2.6f * (level + 1.0f) - 0.1f, zz + 2.4f});
            break;
          }
          // A gantry crane: legs, a boom over the water side, a cab.
          s.box({at.x, 0, zz}, {at.x + 1, 22 * k, zz + 1});
          s.box({at.x + 8, 0, zz}, {at.x + 9, 22 * k, zz + 1});
          s.box({at.x - 14, 22 * k, zz - 0.5f}, {at.x + 20, 23.5f * k, zz + 1.5f});
          s.box({at.x + 2, 17 * k, zz - 0.5f}, {at.x + 5, 20 * k, zz + 1.5f});
          x += 30;
          break;
        case Flora::None:
          break;
      }
    }
  stems = s.v.empty() ? nullptr : s.mesh();
  crowns = c.v.empty() ? nullptr : c.mesh();
}

std::vector<BackdropPart> build(const Theme& t) {
  std::vector<BackdropPart> parts;
  auto landMat = litMaterial(std::string("Land ") + t.id, t.land.color);
  landMat->setMainTexture(worldTexture(t.land.texture));
  landMat->worldTiling = t.land.tiling;
  parts.push_back({"Land", land(), landMat});

  std::shared_ptr<Mesh> stems, crowns;
  silhouettes(t, stems, crowns);
  const Color stemColor = t.flora == Flora::Cranes  ? t.floraColor
                          : t.flora == Flora::Cacti ? t.floraColor
                                                    : t.trunk;
  const Color crownColor = t.flora == Flora::Cranes ? Color{0.66f, 0.30f, 0.22f} : t.floraColor;
  if (stems) parts.push_back({"Stems", stems, litMaterial(std::string("Stems ") + t.id, stemColor)});
  if (crowns) parts.push_back({"Crowns", crowns, litMaterial(std::string("Crowns ") + t.id, crownColor)});

  static const float kZ[4] = {110, 170, 250, 360}, kBase[4] = {-10, -12, -16, -22},
                     kScale[4] = {0.45f, 0.7f, 0.9f, 1.25f}, kStep[4] = {5, 7, 9, 12};
  for (int layer = 0; layer < 4; ++layer) {
    const float height = t.ridgeHeight * kScale[layer] + 10;
    auto mesh = t.skyline == Skyline::Harbour && layer < 2
                    ? skylineBlocks(kZ[layer], height, 5u + static_cast<uint32_t>(layer))
                    : ridge(t, layer, kZ[layer], kBase[layer], height, kStep[layer]);
    parts.push_back({layer == 0   ? "Ridge0"
                     : layer == 1 ? "Ridge1"
                     : layer == 2 ? "Ridge2"
                                  : "Ridge3",
                     mesh, litMaterial(std::string("Ridge ") + t.id, t.ridges[layer])});
  }
  return parts;
}

// Scenery shapes the level files name, in a unit box (centred, from -0.5
// to 0.5 on each axis), smooth-shaded.
std::shared_ptr<Mesh> pineCrown() {
  Builder b;
  b.cone({0, -0.5f, 0}, 0.5f, 0.45f, 0, 9);
  b.cone({0, -0.22f, 0}, 0.4f, 0.4f, 0, 9);
  b.cone({0, 0.08f, 0}, 0.28f, 0.42f, 0, 9);
  return b.mesh();
}

std::shared_ptr<Mesh> leafCrown() {
  Builder b;
  b.lump({0, 0.05f, 0}, {0.34f, 0.34f, 0.34f}, 9, 6);
  b.lump({0.2f, -0.12f, 0.1f}, {0.26f, 0.24f, 0.26f}, 8, 5);
  b.lump({-0.22f, -0.08f, -0.08f}, {0.25f, 0.24f, 0.25f}, 8, 5);
  b.lump({0.02f, -0.16f, -0.2f}, {0.24f, 0.22f, 0.24f}, 8, 5);
  b.lump({-0.05f, 0.24f, 0.12f}, {0.2f, 0.18f, 0.2f}, 8, 5);
  return b.mesh();
}

// A weathered boulder with a flat underside, so it sits on the ground.
std::shared_ptr<Mesh> boulder() {
  Builder b;
  const int segments = 10, rings = 6;
  Rng r{4242};
  std::vector<float> bump(static_cast<size_t>((segments + 1) * (rings + 1)));
  for (int y = 0; y <= rings; ++y)
    for (int s = 0; s <= segments; ++s)
      bump[static_cast<size_t>(y * (segments + 1) + s)] =
          s == segments ? bump[static_cast<size_t>(y * (segments + 1))] : r.range(0.85f, 1.1f);
  for (int y = 0; y <= rings; ++y) {
    const float t = kPi * static_cast<float>(y) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float k = bump[static_cast<size_t>(y * (segments + 1) + s)];
      Vec3 n{std::sin(t) * std::cos(a), -std::cos(t), std::sin(t) * std::sin(a)};
      Vec3 p = n * (0.5f * k);
      p.y = std::max(p.y, -0.5f) * (p.y < 0 ? 0.6f : 1.0f);  // flattened below
      b.vertex(p + Vec3{0, p.y < 0 ? 0 : 0, 0}, n);
    }
  }
  for (int y = 0; y < rings; ++y)
    for (int s = 0; s < segments; ++s) {
      const uint32_t k = static_cast<uint32_t>(y * (segments + 1) + s);
      b.quad(k, k + static_cast<uint32_t>(segments) + 1, k + static_cast<uint32_t>(segments) + 2, k + 1);
    }
  // Fit the unit box: the lowest point at -0.5.
  float lo = 0;
  for (const Vertex& v : b.v) lo = std::min(lo, v.position.y);
  for (Vertex& v : b.v) v.position.y += -0.5f - lo;
  auto m = b.mesh();
  m->doubleSided = false;
  return m;
}

}  // namespace

void registerSceneryMeshes() {
  Assets::add<Mesh>("PineCrown", pineCrown());
  Assets::add<Mesh>("LeafCrown", leafCrown());
  Assets::add<Mesh>("Boulder", boulder());
}

const std::vector<BackdropPart>& backdropOf(const Theme& theme) {
  // The last world's only: restarts and the next level of the same world
  // reuse it, and a long session holds one world's meshes, not six.
  static const Theme* madeFor = nullptr;
  static std::vector<BackdropPart> made;
  if (madeFor != &theme) {
    made = build(theme);
    madeFor = &theme;
  }
  return made;
}

}  // namespace rf::game
