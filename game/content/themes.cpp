// The worlds: their table, their procedural textures and putting one in place.
#include "game/content/themes.h"

#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/assets.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/render/render.h"

namespace rf::game {

namespace {

// ---------------- the table ----------------

const std::vector<Theme>& table() {
  // Sky (horizon, zenith, below the horizon), sun (angles, colour, strength),
  // ambient (sky, ground), fog, shadow strength, surfaces (Track, Ground,
  // Rock, Sand), tints (Wood, Metal, Brown, Green, DarkGreen), the land
  // behind the track, the skyline with its ridge colours near to far and
  // height, the silhouettes and their colour.
  static const std::vector<Theme> t = {
      {"dunes",
       "Dunes",
       {0.96f, 0.86f, 0.68f},
       {0.36f, 0.60f, 0.88f},
       {0.88f, 0.76f, 0.58f},
       {58, -20, 0},
       {1.00f, 0.93f, 0.78f},
       1.10f,
       {0.55f, 0.55f, 0.60f},
       {0.46f, 0.37f, 0.26f},
       80,
       430,
       0.70f,
       {{0.72f, 0.54f, 0.36f}, "Dirt", 0.30f},
       {{0.93f, 0.80f, 0.56f}, "SandRipples", 0.25f},
       {{0.80f, 0.58f, 0.38f}, "RockStrata", 0.20f},
       {{0.95f, 0.84f, 0.60f}, "SandRipples", 0.30f},
       {0.72f, 0.52f, 0.32f},
       {0.70f, 0.68f, 0.64f},
       {0.50f, 0.36f, 0.22f},
       {0.42f, 0.60f, 0.28f},
       {0.30f, 0.46f, 0.22f},
       {{0.92f, 0.78f, 0.54f}, "SandRipples", 0.12f},
       Skyline::Dunes,
       {{0.86f, 0.68f, 0.46f}, {0.89f, 0.74f, 0.54f}, {0.91f, 0.79f, 0.62f}, {0.93f, 0.83f, 0.70f}},
       16,
       Flora::Cacti,
       {0.36f, 0.50f, 0.30f}},
      {"hills",
       "Green Hills",
       {0.80f, 0.89f, 0.97f},
       {0.24f, 0.50f, 0.86f},
       {0.64f, 0.74f, 0.74f},
       {48, -35, 0},
       {1.00f, 0.96f, 0.88f},
       1.00f,
       {0.46f, 0.52f, 0.60f},
       {0.30f, 0.32f, 0.24f},
       70,
       400,
       0.72f,
       {{0.62f, 0.50f, 0.38f}, "Dirt", 0.33f},
       {{0.42f, 0.64f, 0.30f}, "Grass", 0.33f},
       {{0.58f, 0.56f, 0.52f}, "RockStrata", 0.20f},
       {{0.86f, 0.78f, 0.58f}, "Dirt", 0.33f},
       {0.74f, 0.52f, 0.32f},
       {0.66f, 0.69f, 0.73f},
       {0.42f, 0.30f, 0.20f},
       {0.38f, 0.66f, 0.30f},
       {0.20f, 0.45f, 0.20f},
       {{0.40f, 0.62f, 0.30f}, "Grass", 0.15f},
       Skyline::Rolling,
       {{0.30f, 0.52f, 0.28f}, {0.40f, 0.58f, 0.42f}, {0.52f, 0.66f, 0.60f}, {0.64f, 0.74f, 0.80f}},
       26,
       Flora::Broadleaf,
       {0.20f, 0.42f, 0.21f}},
      {"docks",
       "Docks & Yards",
       {0.78f, 0.84f, 0.88f},
       {0.34f, 0.50f, 0.70f},
       {0.46f, 0.56f, 0.64f},
       {42, -45, 0},
       {1.00f, 0.95f, 0.88f},
       0.95f,
       {0.50f, 0.54f, 0.60f},
       {0.30f, 0.30f, 0.32f},
       60,
       380,
       0.70f,
       {{0.66f, 0.50f, 0.36f}, "Planks", 0.8f},
       {{0.56f, 0.60f, 0.66f}, "MetalPlate", 0.50f},
       {{0.62f, 0.62f, 0.60f}, "Dirt", 0.30f},
       {{0.78f, 0.72f, 0.58f}, "Dirt", 0.33f},
       {0.70f, 0.50f, 0.32f},
       {0.62f, 0.66f, 0.70f},
       {0.40f, 0.30f, 0.22f},
       {0.35f, 0.55f, 0.32f},
       {0.22f, 0.40f, 0.24f},
       {{0.58f, 0.58f, 0.56f}, "Dirt", 0.10f},
       Skyline::Harbour,
       {{0.34f, 0.38f, 0.44f}, {0.44f, 0.50f, 0.56f}, {0.55f, 0.61f, 0.67f}, {0.66f, 0.72f, 0.78f}},
       22,
       Flora::Cranes,
       {0.86f, 0.54f, 0.18f}},
      {"canyon",
       "Canyon",
       {0.98f, 0.80f, 0.62f},
       {0.40f, 0.58f, 0.84f},
       {0.80f, 0.56f, 0.42f},
       {38, -25, 0},
       {1.00f, 0.88f, 0.72f},
       1.10f,
       {0.55f, 0.48f, 0.50f},
       {0.45f, 0.28f, 0.20f},
       80,
       450,
       0.75f,
       {{0.78f, 0.50f, 0.34f}, "RockStrata", 0.25f},
       {{0.82f, 0.55f, 0.37f}, "RockStrata", 0.20f},
       {{0.70f, 0.40f, 0.28f}, "RockStrata", 0.20f},
       {{0.88f, 0.66f, 0.46f}, "SandRipples", 0.30f},
       {0.66f, 0.46f, 0.30f},
       {0.64f, 0.62f, 0.60f},
       {0.45f, 0.32f, 0.22f},
       {0.48f, 0.56f, 0.30f},
       {0.36f, 0.44f, 0.24f},
       {{0.80f, 0.52f, 0.36f}, "Dirt", 0.12f},
       Skyline::Mesas,
       {{0.64f, 0.33f, 0.22f}, {0.73f, 0.43f, 0.30f}, {0.81f, 0.55f, 0.42f}, {0.88f, 0.67f, 0.55f}},
       40,
       Flora::Cacti,
       {0.40f, 0.46f, 0.28f}},
      {"snow",
       "Snow",
       {0.86f, 0.90f, 0.96f},
       {0.42f, 0.58f, 0.82f},
       {0.80f, 0.85f, 0.91f},
       {35, -40, 0},
       {1.00f, 0.97f, 0.94f},
       0.80f,
       {0.50f, 0.56f, 0.68f},
       {0.42f, 0.45f, 0.52f},
       50,
       360,
       0.60f,
       {{0.60f, 0.66f, 0.78f}, "Snow", 0.25f},
       {{0.80f, 0.84f, 0.91f}, "Snow", 0.25f},
       {{0.52f, 0.56f, 0.64f}, "RockStrata", 0.20f},
       {{0.84f, 0.87f, 0.93f}, "Snow", 0.25f},
       {0.62f, 0.44f, 0.30f},
       {0.66f, 0.70f, 0.76f},
       {0.36f, 0.28f, 0.22f},
       {0.24f, 0.42f, 0.34f},
       {0.16f, 0.32f, 0.26f},
       {{0.80f, 0.84f, 0.91f}, "Snow", 0.12f},
       Skyline::Peaks,
       {{0.58f, 0.64f, 0.75f}, {0.70f, 0.76f, 0.87f}, {0.80f, 0.85f, 0.93f}, {0.87f, 0.91f, 0.97f}},
       60,
       Flora::Pines,
       {0.16f, 0.29f, 0.26f}},
      {"dusk",
       "Dusk",
       {0.98f, 0.62f, 0.42f},
       {0.20f, 0.18f, 0.42f},
       {0.44f, 0.32f, 0.42f},
       {22, -50, 0},
       {1.00f, 0.64f, 0.42f},
       0.95f,
       {0.50f, 0.44f, 0.64f},
       {0.28f, 0.20f, 0.24f},
       50,
       340,
       0.65f,
       {{0.60f, 0.54f, 0.60f}, "MetalPlate", 0.50f},
       {{0.38f, 0.42f, 0.36f}, "Grass", 0.30f},
       {{0.46f, 0.38f, 0.44f}, "RockStrata", 0.20f},
       {{0.66f, 0.52f, 0.44f}, "Dirt", 0.33f},
       {0.58f, 0.40f, 0.30f},
       {0.58f, 0.56f, 0.64f},
       {0.28f, 0.20f, 0.18f},
       {0.26f, 0.34f, 0.26f},
       {0.16f, 0.22f, 0.18f},
       {{0.24f, 0.28f, 0.26f}, "Grass", 0.12f},
       Skyline::Jagged,
       {{0.20f, 0.16f, 0.26f}, {0.32f, 0.24f, 0.36f}, {0.50f, 0.34f, 0.44f}, {0.72f, 0.46f, 0.48f}},
       34,
       Flora::Pines,
       {0.12f, 0.12f, 0.17f}},
  };
  // The table is built on the first call and not changed afterwards, so the pointers and
  // references that findTheme, defaultTheme and themeOf hand out stay valid from then on.
  return t;
}

// ---------------- procedural textures ----------------

constexpr int kTex = 128;

// Mixes a lattice point and a seed into 32 bits. The casts to unsigned matter: the products
// overflow by design, and only unsigned overflow is defined to wrap. The result depends on nothing
// but the arguments, so a texture comes out the same in each run.
uint32_t hash(int x, int y, uint32_t seed) {
  uint32_t h =
      static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Keeps the low 24 bits because a float holds integers of that size exactly. The result runs from
// 0 to 1 with both ends possible, so it must not be scaled and used as an index without a bound.
float rand01(int x, int y, uint32_t seed) {
  return static_cast<float>(hash(x, y, seed) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}
// Smooth value noise with `cells` cells across the texture, wrapping at its
// edges so the texture tiles.
float noise(float u, float v, int cells, uint32_t seed) {
  // Splits the position into a lattice cell and a fraction inside it: u = 0.3 with 4 cells gives x
  // = 1.2, so x0 = 1 and fx = 0.2.
  const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Wraps lattice indices so that opposite edges share their values. With 4 cells, index 4 reads
  // 0, and -1 reads 3; adding `cells` before the second remainder is needed because % keeps the
  // sign of a negative number.
  auto at = [&](int i, int j) {
    return rand01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
  };
  // An ease curve with zero slope at 0 and 1, so neighbouring cells meet without a visible crease.
  // A fraction of 0.2 becomes 0.04 * 2.6 = 0.104.
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return lerpf(lerpf(a, b, s(fx)), lerpf(c, d, s(fx)), s(fy));
}

// Calls `shade` once per texel with the position both as u, v for patterns that scale with the
// texture and as whole x, y for speckles tied to single texels. The alpha a shade returns is
// ignored; the texture is opaque.
template <class F>
std::shared_ptr<Texture> makeTexture(F shade) {
  std::vector<uint8_t> px(static_cast<size_t>(kTex) * kTex * 4);
  for (int y = 0; y < kTex; ++y)
    for (int x = 0; x < kTex; ++x) {
      // Samples at texel centres: u and v run from 0.5 / 128 = 0.0039 to 127.5 / 128 = 0.9961 and
      // never reach 0 or 1. planks relies on this to keep its board index within 0 to 3.
      const float u = (static_cast<float>(x) + 0.5f) / kTex, v = (static_cast<float>(y) + 0.5f) / kTex;
      const Color c = shade(u, v, x, y);
      uint8_t* p = &px[(static_cast<size_t>(y) * kTex + x) * 4];
      // The clamp has to come before the cast, since converting a float outside the byte's range
      // is undefined and some shades go above 1 (a bright pebble in dirt can). Adding 0.5 rounds
      // to nearest: 0.86 gives 219.8, stored as 219, and 1 gives 255.5, stored as 255.
      p[0] = static_cast<uint8_t>(clampf(c.r, 0, 1) * 255 + 0.5f);
      p[1] = static_cast<uint8_t>(clampf(c.g, 0, 1) * 255 + 0.5f);
      p[2] = static_cast<uint8_t>(clampf(c.b, 0, 1) * 255 + 0.5f);
      p[3] = 255;
    }
  return std::make_shared<Texture>(kTex, kTex, Texture::Format::RGBA8, std::move(px));
}

Color grey(float v) {
  return {v, v, v, 1};
}

constexpr float kTau = 6.2831853f;

// Wind ripples across the sand, bent by a slow noise.
Color sandRipples(float u, float v, int x, int y) {
  // The warp is added inside the sine's turns, so the slow noise shifts a ripple by up to 1.4
  // wavelengths.
  const float warp = noise(u, v, 4, 11) * 1.4f;
  // The factors 7 and 1 must stay whole numbers: the phase then advances by full turns across the
  // texture and the ripples meet at the edges. The single turn along v is what slants them.
  const float r = std::sin(kTau * (u * 7 + v * 1 + warp));
  return grey(0.86f + 0.06f * r + 0.05f * noise(u, v, 16, 12) + 0.03f * (rand01(x, y, 13) - 0.5f));
}
// Blades and clumps: two scales of noise and a speckle.
Color grass(float u, float v, int x, int y) {
  // The weights add up to 1, so n stays within 0 to 1 and the green channel, for example, within
  // 0.72 to 1.
  const float n = 0.55f * noise(u, v, 6, 21) + 0.3f * noise(u, v, 24, 22) + 0.15f * rand01(x, y, 23);
  return {0.66f + 0.34f * n, 0.72f + 0.28f * n, 0.60f + 0.30f * n, 1};
}
// Packed earth with pebbles.
Color dirt(float u, float v, int x, int y) {
  float n = 0.6f * noise(u, v, 8, 31) + 0.4f * noise(u, v, 32, 32);
  // Integer division gives each 3 by 3 block of texels one shared random value, which makes a
  // pebble of it. About 7 in 100 blocks pass the threshold and become lighter by 0.28 * 0.25 =
  // 0.07.
  if (rand01(x / 3, y / 3, 33) > 0.93f) n += 0.25f;
  return grey(0.70f + 0.28f * n + 0.04f * (rand01(x, y, 34) - 0.5f));
}
// Boards along u with dark seams, a grain and an end joint per board.
Color planks(float u, float v, int x, int y) {
  (void)x;
  const int boards = 4;
  // v = 0.6 gives 2.4: board 2, at 0.4 of its width.
  const int board = static_cast<int>(v * boards);
  const float inBoard = v * boards - static_cast<float>(board);
  // One random offset per board staggers the end joints. The tone below uses another y and seed,
  // so a board's shade is not tied to where its joint lies.
  const float joint = rand01(board, 0, 41);
  // Shifts u by the board's offset and wraps it, so the joint falls where the sum passes a whole
  // number: an offset of 0.25 puts it just after u = 0.75.
  const float along = std::fmod(u + joint + 1.0f, 1.0f);
  float tone = 0.80f + 0.14f * rand01(board, 1, 42);
  // Forty whole cycles across v keep the grain continuous at the texture's edge; the noise bends
  // the lines by up to three cycles.
  tone += 0.06f * std::sin(kTau * (v * 40 + noise(u, v, 6, 43) * 3));
  // A board is 32 texels wide, so 0.06 darkens two texels on either side and adjacent boards form
  // a seam of four. The end joint, 0.012 of 128 texels, is one or two texels wide.
  if (inBoard < 0.06f || inBoard > 0.94f || along < 0.012f) tone *= 0.55f;
  (void)y;
  return {tone, tone * 0.96f, tone * 0.92f, 1};
}
// Horizontal bands of rock, broken by a slow wobble and fine cracks.
Color rockStrata(float u, float v, int x, int y) {
  const float wobble = noise(u, v, 3, 51) * 0.12f;
  // Holding u at 0 makes the band depend on height alone; the wobble is what bends it along u. It
  // can push v past 1, which is fine because noise wraps its lattice.
  const float band = noise(0.0f, v + wobble, 10, 52);
  float tone = 0.68f + 0.26f * band + 0.08f * noise(u, v, 20, 53);
  // Halving x makes each crack two texels wide and one high; about 1.5 in 100 such pairs are
  // darkened.
  if (rand01(x / 2, y, 54) > 0.985f) tone *= 0.75f;
  return {tone, tone * 0.97f, tone * 0.94f, 1};
}
// Soft drifts with a sparkle.
Color snow(float u, float v, int x, int y) {
  float tone = 0.90f + 0.07f * noise(u, v, 5, 61) + 0.03f * noise(u, v, 20, 62);
  // Sets about one texel in 200 to full tone. The others lie between 0.90 and 1.
  if (rand01(x, y, 63) > 0.995f) tone = 1.0f;
  return {tone * 0.98f, tone * 0.99f, tone, 1};
}
// Tread plate: raised diamonds in rows, panel seams at the edges.
Color metalPlate(float u, float v, int x, int y) {
  const float cells = 8;
  const float cu = u * cells - std::floor(u * cells), cv = v * cells - std::floor(v * cells);
  // Every second row of cells is shifted by half a cell, which staggers the diamonds. The eight
  // rows are an even number, so the stagger carries on across the texture's edge.
  const bool odd = static_cast<int>(std::floor(v * cells)) % 2 == 1;
  const float du = std::fabs((odd ? std::fmod(cu + 0.5f, 1.0f) : cu) - 0.5f), dv = std::fabs(cv - 0.5f);
  // The unequal weights flatten the diamond: from its centre it reaches 0.28 / 0.6 = 0.47 of a
  // cell along u but only 0.28 / 1.6 = 0.175 along v.
  const bool diamond = du * 0.6f + dv * 1.6f < 0.28f;
  float tone = 0.74f + 0.06f * noise(u, v, 8, 71) + 0.02f * (rand01(x, y, 72) - 0.5f);
  if (diamond) tone += 0.12f;
  // Darkens two edges only; when the texture repeats, they border the plain edges of the
  // neighbouring tile and give one seam per panel.
  if (x < 2 || y < 2) tone *= 0.6f;
  return grey(tone);
}

}  // namespace

// The asset store serves as the cache. It is asked first, so a texture already registered under
// the name is returned as it is, and a generator runs only on a miss.
std::shared_ptr<Texture> worldTexture(const std::string& name) {
  if (auto t = Assets::get<Texture>(name)) return t;
  static const std::map<std::string, Color (*)(float, float, int, int)> makers = {
      {"SandRipples", sandRipples}, {"Grass", grass},           {"Dirt", dirt},
      {"Planks", planks},           {"RockStrata", rockStrata}, {"Snow", snow},
      {"MetalPlate", metalPlate},
  };
  auto it = makers.find(name);
  if (it == makers.end()) return nullptr;
  auto t = makeTexture(it->second);
  // Registering the result lets surfaces and worlds that name the same texture share one object.
  Assets::add<Texture>(name, t);
  return t;
}

namespace {

// ---------------- the named materials ----------------

// Every material a world changes, with what it was before the first world,
// and the environment as it was then.
std::map<std::string, Material>& saved() {
  static std::map<std::string, Material> s;
  return s;
}
// Empty means no world is in place; applyTheme fills it and restoreDefaultLook empties it again.
std::unique_ptr<render::Environment>& savedEnvironment() {
  static std::unique_ptr<render::Environment> e;
  return e;
}

// Changes the shared material in place, so whatever holds that asset shows the new look. A
// material that is not registered is skipped.
void setSurface(const std::string& name, const Surface& s) {
  auto m = Assets::get<Material>(name);
  if (!m) return;
  // Has to run before the setters. try_emplace stores a copy only if the name has none yet, so
  // going from one world to a second keeps the look from before the first.
  saved().try_emplace(name, *m);
  m->setColor(s.color);
  m->setMainTexture(s.texture ? worldTexture(s.texture) : nullptr);
  // Without a texture the tiling is set to 0 as well, so no value from an earlier world remains.
  m->worldTiling = s.texture ? s.tiling : 0;
}

// Unlike setSurface, this leaves texture and tiling alone and keeps the material's own alpha: only
// red, green and blue come from the world.
void setTint(const std::string& name, Color c) {
  auto m = Assets::get<Material>(name);
  if (!m) return;
  saved().try_emplace(name, *m);
  const Color was = m->color();
  m->setColor({c.r, c.g, c.b, was.a});
}

}  // namespace

const std::vector<Theme>& themes() {
  return table();
}

// Compares the text of the ids exactly, including case. The result points into the table and must
// not be freed.
const Theme* findTheme(std::string_view id) {
  for (const Theme& t : table())
    if (id == t.id) return &t;
  return nullptr;
}

std::string themeIds() {
  std::string s;
  for (const Theme& t : table()) s += (s.empty() ? "" : ", ") + std::string(t.id);
  return s;
}

// The result of the lookup is dereferenced unchecked, so the table must keep a row with this id.
const Theme& defaultTheme() {
  return *findTheme("hills");
}

// Falls back to the default world in each case where no known id can be read: no root, no source,
// no "theme" field, a value that is not a string, or an unknown id. Callers therefore need no
// check of their own.
const Theme& themeOf(const Object* levelRoot) {
  if (!levelRoot || !levelRoot->source) return defaultTheme();
  const nlohmann::json& j = levelRoot->source->json;
  auto it = j.find("theme");
  if (it == j.end() || !it->is_string()) return defaultTheme();
  const Theme* t = findTheme(it->get<std::string>());
  return t ? *t : defaultTheme();
}

void registerThemes() {
  static bool done = false;
  if (done) return;
  done = true;
  declareRootField("theme", [](const nlohmann::json& v) {
    // The type is tested first because get<std::string> on another JSON type would throw the
    // library's own error instead of this message with the list of ids.
    if (!v.is_string()) throw std::invalid_argument("expected a world's name (" + themeIds() + ")");
    if (!findTheme(v.get<std::string>()))
      throw std::invalid_argument("unknown world \"" + v.get<std::string>() + "\" (" + themeIds() + ")");
  });
}

// Can be called again to change worlds without restoring in between: the saved copies are taken
// once, and the values set here replace those of the previous world.
void applyTheme(const Theme& t, Light* sun) {
  auto sky = std::make_shared<Material>(Color::white(), MaterialKind::Sky);
  sky->name = std::string("Sky ") + t.id;
  sky->horizon = t.horizon;
  sky->zenith = t.zenith;
  sky->ground = t.skyGround;
  render::setSkybox(sky);

  render::Environment& env = render::environment();
  // The copy must be taken before the first assignment to env below, and only when none exists;
  // otherwise a second world would save the first one's light as the default.
  if (!savedEnvironment()) savedEnvironment() = std::make_unique<render::Environment>(env);
  env.sunDirection = (Quat::euler(t.sunAngles) * Vec3::forward()).normalized();
  env.sunColor = t.sun;
  env.sunIntensity = t.sunIntensity;
  env.ambientSky = t.ambientSky;
  env.ambientGround = t.ambientGround;
  env.fogStart = t.fogStart;
  env.fogEnd = t.fogEnd;
  env.shadowStrength = t.shadowStrength;
  // The environment already has its sun at this point, so a level without a light still gets the
  // world's lighting. Both use the same angles, colour and strength and must be changed together.
  if (sun) {
    sun->object().setEulerAngles(t.sunAngles);
    sun->color = t.sun;
    sun->intensity = t.sunIntensity;
  }

  setSurface("Track", t.track);
  setSurface("Ground", t.ground);
  setSurface("Rock", t.rock);
  setSurface("Sand", t.sand);
  // Wood and Metal take only their colour from the world; texture and tiling are fixed here. At
  // 0.8 repeats per metre one Planks texture covers 1.25 m, so each of its four boards is about
  // 0.31 m wide.
  setSurface("Wood", {t.wood, "Planks", 0.8f});
  setSurface("Metal", {t.metal, "MetalPlate", 0.5f});
  setTint("Brown", t.trunk);
  setTint("Green", t.leaves);
  setTint("DarkGreen", t.darkLeaves);
}

void restoreDefaultLook() {
  // Copies the saved values into the registered materials rather than replacing the assets, so
  // existing holders see the old look return. Names no longer registered are skipped.
  for (auto& [name, m] : saved())
    if (auto cur = Assets::get<Material>(name)) *cur = m;
  // Emptying the copies makes the next applyTheme save afresh, including changes made to the
  // materials in the meantime.
  saved().clear();
  render::setSkybox(nullptr);
  // If no world was applied there is nothing saved and the environment stays as it is, though the
  // skybox is still cleared.
  if (savedEnvironment()) render::environment() = *savedEnvironment();
  savedEnvironment().reset();
}

}  // namespace rf::game
