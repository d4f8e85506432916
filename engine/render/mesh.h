// Meshes: triangle lists with positions, normals and texture coordinates,
// shared as assets by name ("Box", "Wedge", "Cylinder", "Sphere", "Capsule",
// "Quad"). The CPU copy is the truth; the GPU copy is uploaded once, on the
// first draw after a change, and reused every frame after that.
//
// Built-in shapes, in local units (scale the object to size them):
// - Box: 1 x 1 x 1 centred on the origin, one flat normal per face.
// - Wedge: a ramp, the right-triangle prism of the box's lower-right half: the
//   bottom face (y = -0.5) and the vertical face at x = +0.5 are full squares,
//   the slope rises from the bottom edge at x = -0.5 to the top edge at
//   x = +0.5; the two triangular faces look along -z and +z.
// - Cylinder: radius 0.5, height 1 along y, centred; smooth sides, flat caps.
// - Sphere: radius 0.5, smooth.
// - Capsule: radius 0.5, total height 2 along y (a 1-unit cylinder between two
//   half spheres), centred.
// - Quad: 1 x 1 in the x-y plane facing -z (towards the default camera).
// - Plane: 1 x 1 in the x-z plane facing +y (a floor tile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rf {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

class Mesh {
 public:
  Mesh() = default;
  Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  // Replaces the geometry; the GPU copy is refreshed at the next draw.
  void set(std::vector<Vertex> vertices, std::vector<uint32_t> indices);
  size_t triangleCount() const { return indices_.size() / 3; }
  // Drawn from both sides (lit correctly on either); meshes from templates
  // are, the built-in closed shapes are not.
  bool doubleSided = false;
  // Local bounds (centre and radius of a sphere holding every vertex).
  Vec3 boundsCenter() const { return boundsCenter_; }
  float boundsRadius() const { return boundsRadius_; }
  Vec3 boundsMin() const { return min_; }
  Vec3 boundsMax() const { return max_; }

  // Builds a mesh from triangle corners. Without `smooth`, every triangle
  // gets its own flat normal (corners are not shared); with it, normals are
  // averaged over corners that share a position index. `uv` may be empty (the
  // corners then get box-projected coordinates) or hold one pair per position.
  // Throws std::invalid_argument naming the first bad index.
  static std::shared_ptr<Mesh> fromTriangles(const std::vector<Vec3>& positions,
                                             const std::vector<uint32_t>& triangles,
                                             const std::vector<Vec2>& uv = {}, bool smooth = false);

  static std::shared_ptr<Mesh> box();
  static std::shared_ptr<Mesh> wedge();
  static std::shared_ptr<Mesh> cylinder(int segments = 24);
  static std::shared_ptr<Mesh> sphere(int segments = 24, int rings = 16);
  static std::shared_ptr<Mesh> capsule(int segments = 24, int rings = 8);
  static std::shared_ptr<Mesh> quad();
  static std::shared_ptr<Mesh> plane();

  // Renderer bookkeeping: uploads when needed and binds the vertex array.
  // Needs a current GL context. Returns false for an empty mesh.
  bool bind();

 private:
  void computeBounds();
  void release();
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  Vec3 boundsCenter_, min_, max_;
  float boundsRadius_ = 0;
  uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
  uint64_t uploadedIn_ = 0;  // GL context generation of the GPU copy
  bool dirty_ = true;
};

}  // namespace rf
