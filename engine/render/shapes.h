// Procedural mesh shapes: tubes along a path, tapered capsules, lathed
// profiles, ellipsoids, boxes, rings, a tyre with a knobbly tread and a
// spoked rim, gathered into one mesh per material by a ShapeBuilder.
//
// Every shape is added in the builder's authoring space and carried into the
// mesh's own space by the builder's current placement (`place`), so a model
// can be drawn in one convenient frame (for instance the bike standing at
// rest) and stored in the frame of the object that carries it. Normals are
// the shapes' own smooth normals (flat only on the faces of boxes and on the
// caps of tubes), so round parts shade round without extra triangles.
//
//   ShapeBuilder b;
//   b.place({Quat::euler(0, 180, 0), {-0.75f, 0, 0}});  // authoring -> mesh
//   b.tube({{0, 0, 0}, {0.4f, 0.1f, 0}, {0.6f, -0.2f, 0}}, 0.03f);
//   b.capsule({0, 0, 0}, {0, -0.4f, 0}, 0.07f, 0.05f);
//   std::shared_ptr<Mesh> m = b.build();
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/mesh.h"

namespace rf {

// A rigid placement with a scale: p' = rotation * (p * scale) + position.
struct ShapePlacement {
  Quat rotation;
  Vec3 position;
  Vec3 scale{1, 1, 1};
  Vec3 point(Vec3 p) const;
  Vec3 normal(Vec3 n) const;
  // The inverse of a placement without scale (authoring space from mesh space).
  static ShapePlacement inverseOf(Quat rotation, Vec3 position);
};

class ShapeBuilder {
 public:
  // Where the following shapes go: authoring space -> mesh space. The
  // default is the identity.
  void place(const ShapePlacement& p) { placement_ = p; }
  const ShapePlacement& placement() const { return placement_; }

  // A tube of circular section through `path` (at least two points), radius
  // `radius` (or one radius per point), `sides` around; the bends are mitred
  // so the section stays round; `caps` closes both ends flat.
  void tube(const std::vector<Vec3>& path, float radius, int sides = 10, bool caps = true);
  void tube(const std::vector<Vec3>& path, const std::vector<float>& radii, int sides = 10, bool caps = true);
  // A capsule from `a` (radius ra) to `b` (radius rb): a tapered cylinder
  // with a half sphere on each end.
  void capsule(Vec3 a, Vec3 b, float ra, float rb, int sides = 12, int rings = 4);
  // A profile of (radius, height) pairs turned about the axis through
  // `origin` along `axis` (`sides` around); the ends close where the
  // profile reaches radius 0. Normals follow the profile's slope.
  void lathe(const std::vector<Vec2>& profile, Vec3 origin, Vec3 axis, int sides = 16);
  // An ellipsoid with semi-axes `radii` along the local axes of `rotation`.
  void ellipsoid(Vec3 centre, Vec3 radii, Quat rotation = {}, int segments = 14, int rings = 8);
  // A box with half extents `half`, turned by `rotation` about its centre;
  // flat faces.
  void box(Vec3 centre, Vec3 half, Quat rotation = {});
  // A tyre about the axis through `centre` along `axis`: outer radius
  // `outer`, the section's half width `halfWidth` and height `height` (from
  // the rim seat up to the tread), `knobs` blocks of tread around.
  void tyre(Vec3 centre, Vec3 axis, float outer, float halfWidth, float height, int knobs = 28);
  // A wire-spoked rim about the axis through `centre` along `axis`: the rim
  // hoop at `rimRadius`, a hub of `hubRadius` and `hubHalfWidth`, `spokes`
  // spokes crossing from the hub's two flanges to the hoop.
  void spokedRim(Vec3 centre, Vec3 axis, float rimRadius, float rimHalfWidth, float hubRadius,
                 float hubHalfWidth, int spokes = 28);
  // A flat ring (washer, brake disc, sprocket) about `axis`; `teeth` > 0
  // cuts that many square teeth into its outer edge.
  void ring(Vec3 centre, Vec3 axis, float inner, float outer, float halfThickness, int segments = 24,
            int teeth = 0);

  size_t vertexCount() const { return vertices_.size(); }
  size_t triangleCount() const { return indices_.size() / 3; }
  // The mesh of everything added so far (the builder is left empty).
  std::shared_ptr<Mesh> build();

 private:
  uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv = {});
  void triangle(uint32_t a, uint32_t b, uint32_t c);
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  // A grid of (rows + 1) x (cols + 1) vertices from `at(row, col)`, its
  // quads joined; `wrap` joins the last column to the first.
  template <class F>
  void grid(int rows, int cols, bool wrap, F at);
  ShapePlacement placement_;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
};

// Two unit vectors perpendicular to `axis` and to each other.
void perpendiculars(Vec3 axis, Vec3& u, Vec3& v);

}  // namespace rf
