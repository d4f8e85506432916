// Meshes: the built-in shapes, meshes from triangle lists, and the GPU copy.
//
// Winding: a triangle is front-facing when its corners run counter-clockwise
// on screen as seen from outside. In our left-handed world that is when
// cross(b - a, c - a) points inwards, so the builders order every triangle by
// the outward normal they are given.
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/render/internal.h"

namespace rf {

namespace {

// Collects the vertices and indices of one shape. Shapes add corners in whatever order is handy
// and pass an outward normal; tri settles the winding. make moves both arrays out, so a builder
// serves for a single mesh.
struct Builder {
  std::vector<Vertex> v;
  std::vector<uint32_t> i;

  uint32_t add(Vec3 p, Vec3 n, Vec2 uv) {
    v.push_back({p, n, uv});
    return static_cast<uint32_t>(v.size() - 1);
  }
  // Adds triangle a, b, c of existing vertices, ordered to face `outward`.
  void tri(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
    Vec3 pa = v[a].position, pb = v[b].position, pc = v[c].position;
    // Front-facing means the cross product points against `outward`. If it points along it,
    // swapping two corners reverses the winding. Only the sign counts, so `outward` need not have
    // unit length.
    if (dot(cross(pb - pa, pc - pa), outward) > 0) std::swap(b, c);
    i.insert(i.end(), {a, b, c});
  }
  // A flat four-cornered face (corners in order around it).
  void face(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n, Vec2 u0 = {0, 0}, Vec2 u1 = {1, 0}, Vec2 u2 = {1, 1},
            Vec2 u3 = {0, 1}) {
    // The four corners are new vertices, not shared with neighbouring faces, which keeps the
    // normal flat and the edges hard. The face is split along the diagonal from p0 to p2.
    uint32_t a = add(p0, n, u0), b = add(p1, n, u1), c = add(p2, n, u2), d = add(p3, n, u3);
    tri(a, b, c, n);
    tri(a, c, d, n);
  }
  std::shared_ptr<Mesh> make() { return std::make_shared<Mesh>(std::move(v), std::move(i)); }
};

// Projects the position along the largest component of the normal and uses the other two
// coordinates, so a texture repeats once per unit. An upward normal (0, 1, 0) gives (x, z). On a
// tie x wins over y, and y over z.
Vec2 boxUV(Vec3 p, Vec3 n) {
  Vec3 a{std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
  if (a.x >= a.y && a.x >= a.z) return {p.z, p.y};
  if (a.y >= a.z) return {p.x, p.z};
  return {p.x, p.y};
}

}  // namespace

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {
  computeBounds();
}

Mesh::~Mesh() {
  release();
}

// The GL objects are kept; the dirty mark makes the next bind refill the same buffers. Bounds are
// recomputed at once, so they are right before any draw.
void Mesh::set(std::vector<Vertex> vertices, std::vector<uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  computeBounds();
  dirty_ = true;
}

void Mesh::computeBounds() {
  // An empty mesh gets zero bounds, which also avoids reading vertices_[0] below.
  if (vertices_.empty()) {
    min_ = max_ = boundsCenter_ = {};
    boundsRadius_ = 0;
    return;
  }
  min_ = max_ = vertices_[0].position;
  for (const Vertex& x : vertices_) {
    min_ = {std::min(min_.x, x.position.x), std::min(min_.y, x.position.y), std::min(min_.z, x.position.z)};
    max_ = {std::max(max_.x, x.position.x), std::max(max_.y, x.position.y), std::max(max_.z, x.position.z)};
  }
  // The sphere is centred on the middle of the bounding box, and its radius reaches the farthest
  // vertex, so it holds them all but need not be the smallest such sphere. The unit box gives
  // centre 0 and radius sqrt(0.75), about 0.866.
  boundsCenter_ = (min_ + max_) * 0.5f;
  float r2 = 0;
  // Squared lengths are compared, so a single square root at the end is enough.
  for (const Vertex& x : vertices_) r2 = std::max(r2, (x.position - boundsCenter_).sqrLength());
  boundsRadius_ = std::sqrt(r2);
}

void Mesh::release() {
  // Names are deleted only in the context that made them; in a later context the same numbers
  // could belong to other objects. They are cleared in either case.
  if (vao_ && render::detail::contextLive(uploadedIn_)) {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
  }
  vao_ = vbo_ = ibo_ = 0;
  uploadedIn_ = 0;
}

// On success the vertex array stays bound for the caller's draw call. An empty mesh returns before
// any GL call and leaves the previous binding in place.
bool Mesh::bind() {
  if (indices_.empty()) return false;
  if (!render::detail::contextLive(uploadedIn_)) {
    vao_ = vbo_ = ibo_ = 0;  // made under a context that is gone
    dirty_ = true;
  }
  if (dirty_ || !vao_) {
    if (!vao_) {
      glGenVertexArrays(1, &vao_);
      glGenBuffers(1, &vbo_);
      glGenBuffers(1, &ibo_);
    }
    // The vertex array must be bound first: it records the index buffer binding and the attribute
    // layout set below, which is why later draws need only bind the vertex array.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)),
                 indices_.data(), GL_STATIC_DRAW);
    // Attributes 0, 1 and 2 are position, normal and uv; a vertex shader must declare its inputs
    // at the same locations. The offsets come from Vertex, so reordering its fields is harmless,
    // but changing a field's type means changing the call.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    uploadedIn_ = render::detail::contextGeneration();
    dirty_ = false;
    return true;
  }
  glBindVertexArray(vao_);
  return true;
}

std::shared_ptr<Mesh> Mesh::fromTriangles(const std::vector<Vec3>& positions,
                                          const std::vector<uint32_t>& triangles, const std::vector<Vec2>& uv,
                                          bool smooth) {
  // The messages thrown here start with the field and ": ", as in "triangles[4]: index 9 but only
  // 3 vertices". meshFromJson splits them at that mark, so keep the form.
  if (triangles.size() % 3 != 0)
    throw std::invalid_argument("triangles: " + std::to_string(triangles.size()) +
                                " indices is not a whole number of triangles");
  if (!uv.empty() && uv.size() != positions.size())
    throw std::invalid_argument("uv: " + std::to_string(uv.size()) + " pairs for " +
                                std::to_string(positions.size()) + " vertices");
  // Checked before any normal is computed, because faceNormal indexes positions without a check.
  for (size_t k = 0; k < triangles.size(); ++k)
    if (triangles[k] >= positions.size())
      throw std::invalid_argument("triangles[" + std::to_string(k) + "]: index " +
                                  std::to_string(triangles[k]) + " but only " +
                                  std::to_string(positions.size()) + " vertices");
  auto faceNormal = [&](size_t t) {
    Vec3 a = positions[triangles[t]], b = positions[triangles[t + 1]], c = positions[triangles[t + 2]];
    // The cross product points inwards for front-facing corners, hence the minus sign.
    return (-cross(b - a, c - a)).normalized();  // outward for front-facing corners
  };
  std::vector<Vertex> verts;
  std::vector<uint32_t> idx;
  if (smooth) {
    std::vector<Vec3> normals(positions.size());
    for (size_t t = 0; t < triangles.size(); t += 3) {
      Vec3 n = faceNormal(t);
      // Unit normals are summed, so every triangle at a corner weighs the same whatever its area.
      // Positions that are equal but listed under different indices are not merged and keep a
      // crease between them.
      for (int k = 0; k < 3; ++k) normals[triangles[t + k]] += n;
    }
    for (size_t k = 0; k < positions.size(); ++k) {
      Vec3 n = normals[k].normalized();
      // One vertex per position, so the given indices can be used unchanged.
      verts.push_back({positions[k], n, uv.empty() ? boxUV(positions[k], n) : uv[k]});
    }
    idx = triangles;
  } else {
    for (size_t t = 0; t < triangles.size(); t += 3) {
      Vec3 n = faceNormal(t);
      for (int k = 0; k < 3; ++k) {
        uint32_t p = triangles[t + k];
        // Every corner becomes its own vertex: two triangles sharing an edge of four positions
        // give six vertices, each with its triangle's normal.
        verts.push_back({positions[p], n, uv.empty() ? boxUV(positions[p], n) : uv[p]});
        idx.push_back(static_cast<uint32_t>(verts.size() - 1));
      }
    }
  }
  auto m = std::make_shared<Mesh>(std::move(verts), std::move(idx));
  // A given list may be an open surface or be wound either way, so it is drawn from both sides.
  m->doubleSided = true;
  return m;
}

std::shared_ptr<Mesh> Mesh::box() {
  Builder b;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float s : {-1.0f, 1.0f}) {
      Vec3 n = axes[a] * s;
      // The two other axes span the face, half a unit each way. The corner order is the same for
      // both signs of s, so one of each pair of opposite faces would be wound inwards if tri did
      // not turn it.
      Vec3 u = axes[(a + 1) % 3] * 0.5f, w = axes[(a + 2) % 3] * 0.5f;
      Vec3 c = n * 0.5f;
      b.face(c - u - w, c + u - w, c + u + w, c - u + w, n);
    }
  return b.make();
}

std::shared_ptr<Mesh> Mesh::wedge() {
  Builder b;
  const float h = 0.5f;
  // Bottom and the vertical back face.
  b.face({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  b.face({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  // The slope.
  Vec3 sn = Vec3{-1, 1, 0}.normalized();
  // The slope runs along (1, 1, 0), and its normal (-1, 1, 0) is at right angles to that, pointing
  // up and away from the vertical face.
  b.face({-h, -h, -h}, {h, h, -h}, {h, h, h}, {-h, -h, h}, sn);
  // The two triangular sides.
  for (float z : {-h, h}) {
    Vec3 n{0, 0, z < 0 ? -1.0f : 1.0f};
    uint32_t p = b.add({-h, -h, z}, n, {0, 0}), q = b.add({h, -h, z}, n, {1, 0}),
             r = b.add({h, h, z}, n, {1, 1});
    b.tri(p, q, r, n);
  }
  return b.make();
}

std::shared_ptr<Mesh> Mesh::cylinder(int segments) {
  Builder b;
  // Fewer than three sides would enclose no volume.
  segments = std::max(segments, 3);
  const float r = 0.5f, h = 0.5f;
  // Runs to `segments` inclusive: the last pair of vertices lies on the first but has u = 1
  // instead of 0. Sharing them would squeeze the whole texture backwards into the last side.
  for (int s = 0; s <= segments; ++s) {
    float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    Vec3 n{std::cos(a), 0, std::sin(a)};
    float u = static_cast<float>(s) / static_cast<float>(segments);
    b.add({n.x * r, -h, n.z * r}, n, {u, 0});
    b.add({n.x * r, h, n.z * r}, n, {u, 1});
  }
  for (int s = 0; s < segments; ++s) {
    // Vertices come in pairs, bottom at even and top at odd indices, so side s uses i0 to i0 + 3.
    uint32_t i0 = static_cast<uint32_t>(s * 2);
    Vec3 mid = (b.v[i0].normal + b.v[i0 + 2].normal).normalized();
    b.tri(i0, i0 + 2, i0 + 3, mid);
    b.tri(i0, i0 + 3, i0 + 1, mid);
  }
  for (float y : {-h, h}) {
    Vec3 n{0, y < 0 ? -1.0f : 1.0f, 0};
    // The caps get vertices of their own, since the rim needs a normal along y here and a radial
    // one on the side. With 24 segments that makes 50 side vertices and 26 per cap, 102 in all.
    uint32_t c = b.add({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      b.add({std::cos(a) * r, y, std::sin(a) * r}, n, {0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
    }
    for (int s = 0; s < segments; ++s) b.tri(c, first + s, first + s + 1, n);
  }
  return b.make();
}

namespace {
// Latitude-longitude rings: ring k has latitude lat[k] (radians) and is
// shifted by yOff[k] along y (capsules split their sphere at the equator).
std::shared_ptr<Mesh> latLong(int segments, const std::vector<float>& lat, const std::vector<float>& yOff,
                              float totalHeight) {
  Builder b;
  const float r = 0.5f;
  for (size_t k = 0; k < lat.size(); ++k) {
    float cl = std::cos(lat[k]), sl = std::sin(lat[k]);
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      Vec3 n{cl * std::cos(a), sl, cl * std::sin(a)};
      Vec3 p = n * r + Vec3{0, yOff[k], 0};
      // The v coordinate follows height, not latitude: it runs from 0 at the bottom to 1 at the
      // top, which is why totalHeight must be the full height of the shape.
      b.add(p, n, {static_cast<float>(s) / static_cast<float>(segments), p.y / totalHeight + 0.5f});
    }
  }
  // Each ring has segments + 1 vertices, the last repeating the first with u = 1, so a step of
  // `row` leads to the same column one ring up.
  uint32_t row = static_cast<uint32_t>(segments + 1);
  for (uint32_t k = 0; k + 1 < lat.size(); ++k)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      uint32_t a = k * row + s, c = (k + 1) * row + s;
      Vec3 out = b.v[a].normal + b.v[a + 1].normal + b.v[c].normal + b.v[c + 1].normal;
      // In the first band a and a + 1 coincide at the south pole, and in the last c and c + 1 at
      // the north, so one triangle of each pair has no area. A sphere of 24 segments and 16 rings
      // has 2 x 24 x 16 - 48 = 720 triangles.
      if (k != 0) b.tri(a, a + 1, c + 1, out);  // skip the slivers at the poles
      if (k + 2 != lat.size()) b.tri(a, c + 1, c, out);
    }
  return b.make();
}
}  // namespace

std::shared_ptr<Mesh> Mesh::sphere(int segments, int rings) {
  segments = std::max(segments, 3);
  // At least two bands are needed: a single one would be both first and last, and latLong would
  // skip all its triangles.
  rings = std::max(rings, 2);
  std::vector<float> lat, off;
  for (int k = 0; k <= rings; ++k) {
    lat.push_back(-kPi / 2 + kPi * static_cast<float>(k) / static_cast<float>(rings));
    off.push_back(0);
  }
  return latLong(segments, lat, off, 1.0f);
}

std::shared_ptr<Mesh> Mesh::capsule(int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  std::vector<float> lat, off;
  for (int k = 0; k <= rings; ++k) {  // lower half sphere, south pole to equator
    lat.push_back(-kPi / 2 + (kPi / 2) * static_cast<float>(k) / static_cast<float>(rings));
    off.push_back(-0.5f);
  }
  // The equator appears twice, at y = -0.5 and y = +0.5. The band between these two rings is the
  // straight cylinder part, so no separate side is built.
  for (int k = 0; k <= rings; ++k) {  // upper half, equator to north pole
    lat.push_back((kPi / 2) * static_cast<float>(k) / static_cast<float>(rings));
    off.push_back(0.5f);
  }
  // The height is 2: one unit of cylinder plus two radii of 0.5.
  return latLong(segments, lat, off, 2.0f);
}

std::shared_ptr<Mesh> Mesh::quad() {
  Builder b;
  const float h = 0.5f;
  b.face({-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, -1});
  return b.make();
}

std::shared_ptr<Mesh> Mesh::plane() {
  Builder b;
  const float h = 0.5f;
  b.face({-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 1, 0});
  return b.make();
}

}  // namespace rf
