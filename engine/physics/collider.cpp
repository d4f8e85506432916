// Colliders: their Bullet shapes, sized by their object's scale, and the
// component hooks that put them into the world and take them out.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/world.h"

namespace rf {

using namespace physics_impl;

namespace {

Vec3 absv(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float maxOf(Vec3 v) {
  return std::max(v.x, std::max(v.y, v.z));
}
// Anything other than 0 or 1 reads z, so a caller must check its axis index first, as buildShape
// does with direction.
float component(Vec3 v, int i) {
  return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

void complain(const Collider& c, const std::string& what) {
  log::error(c.typeName() + " on \"" + c.object().name + "\": " + what + "; it takes no part in physics");
}

// A hull shrunk by its margin, so that the rounded hull Bullet collides with
// keeps the size of the given points.
std::unique_ptr<btCollisionShape> hullOf(const std::vector<Vec3>& pts, Vec3 scale) {
  std::vector<float> coords;
  coords.reserve(pts.size() * 3);
  for (Vec3 p : pts) {
    coords.push_back(p.x * scale.x);
    coords.push_back(p.y * scale.y);
    coords.push_back(p.z * scale.z);
  }
  btConvexHullComputer hull;
  // The last two arguments ask for faces moved inward by 0.04, but by no more than a quarter of
  // the hull's inner radius. The return value is the distance really used: an inner radius of 0.1
  // gives 0.025.
  btScalar shrunk = hull.compute(coords.data(), 3 * sizeof(float), int(pts.size()), 0.04f, 0.25f);
  std::unique_ptr<btConvexHullShape> shape;
  if (shrunk > 0 && hull.vertices.size() >= 4) {
    shape =
        std::make_unique<btConvexHullShape>(&hull.vertices[0].x(), hull.vertices.size(), sizeof(btVector3));
    // The margin must equal the shrink distance, or the rounded hull would come out larger or
    // smaller than the points.
    shape->setMargin(shrunk);
  } else {
    // Flat or degenerate point sets leave nothing to shrink. They keep their full points and get a
    // thin margin, which here adds to the size.
    shape = std::make_unique<btConvexHullShape>(coords.data(), int(pts.size()), 3 * sizeof(float));
    shape->setMargin(0.005f);
  }
  // The constructor cached its bounding box with the default margin, so the box has to be computed
  // again after setMargin.
  shape->recalcLocalAabb();
  return shape;
}

}  // namespace

namespace physics_impl {

// Rebuilds the shape from the collider's current fields and its object's scale. Every refusal
// returns with c->shape null, so a null shape is the mark of a collider that could not be built.
// c->body has to be settled before the call, because a mesh takes a different path when it belongs
// to a body.
void World::buildShape(ColliderImpl* c) {
  Collider& col = *c->comp;
  Object& o = col.object();
  // The shape goes first: a triangle mesh shape holds plain pointers to the mesh and the edge info
  // released after it.
  c->shape.reset();
  c->mesh.reset();
  c->edgeInfo.reset();
  Vec3 signedScale = o.lossyScale();
  Vec3 s = absv(signedScale);
  c->builtScale = signedScale;
  c->offset.setIdentity();
  // The centre takes the signed scale, so mirroring moves it to the other side: x = 1 at scale -2
  // lands at -2. Sizes below use the absolute scale.
  c->offset.setOrigin(bt(scale(col.center, signedScale)));
  switch (col.kind()) {
    case Collider::Kind::Box: {
      Vec3 he = absv(scale(static_cast<BoxCollider&>(col).size, s)) * 0.5f;
      float smallest = std::min(he.x, std::min(he.y, he.z));
      if (!(smallest > 0)) return complain(col, "size must be above 0 on every axis");
      auto box = std::make_unique<btBoxShape>(bt(he));
      // Bullet keeps a box's margin inside its half extents, so it must stay well below the
      // smallest one. A half extent of 0.05 gives 0.01 instead of 0.04.
      box->setMargin(std::min(0.04f, smallest * 0.2f));
      c->shape = std::move(box);
      break;
    }
    case Collider::Kind::Sphere: {
      // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 2, 3)
      // becomes 1.5.
      float r = static_cast<SphereCollider&>(col).radius * maxOf(s);
      if (!(r > 0)) return complain(col, "radius must be above 0");
      c->shape = std::make_unique<btSphereShape>(r);
      break;
    }
    case Collider::Kind::Capsule:
    case Collider::Kind::Cylinder: {
      bool capsule = col.kind() == Collider::Kind::Capsule;
      float radius =
          capsule ? static_cast<CapsuleCollider&>(col).radius : static_cast<CylinderCollider&>(col).radius;
      float height =
          capsule ? static_cast<CapsuleCollider&>(col).height : static_cast<CylinderCollider&>(col).height;
      int dir = capsule ? static_cast<CapsuleCollider&>(col).direction
                        : static_cast<CylinderCollider&>(col).direction;
      if (dir < 0 || dir > 2) return complain(col, "direction must be 0, 1 or 2");
      // The two axes across the direction share one radius, the larger scale. With direction 1,
      // scale (1, 2, 3), radius 0.5 and height 2, r is 1.5 and h is 4.
      float radial = std::max(component(s, (dir + 1) % 3), component(s, (dir + 2) % 3));
      float r = radius * radial, h = height * component(s, dir);
      if (!(r > 0) || !(h >= 0)) return complain(col, "radius must be above 0 and height not below 0");
      if (capsule) {
        // Bullet's capsule height leaves out the two round caps, while height here includes them:
        // h = 4 and r = 1.5 leave 1. A height below the diameter ends as a sphere.
        float straight = std::max(0.0f, h - 2 * r);
        if (dir == 0) c->shape = std::make_unique<btCapsuleShapeX>(r, straight);
        if (dir == 1) c->shape = std::make_unique<btCapsuleShape>(r, straight);
        if (dir == 2) c->shape = std::make_unique<btCapsuleShapeZ>(r, straight);
      } else {
        // Height 0 is accepted for a capsule, which still has its caps, but a cylinder would have
        // no volume.
        if (!(h > 0)) return complain(col, "height must be above 0");
        if (dir == 0) c->shape = std::make_unique<btCylinderShapeX>(btVector3(h / 2, r, r));
        if (dir == 1) c->shape = std::make_unique<btCylinderShape>(btVector3(r, h / 2, r));
        if (dir == 2) c->shape = std::make_unique<btCylinderShapeZ>(btVector3(r, r, h / 2));
      }
      break;
    }
    case Collider::Kind::Convex: {
      auto& pts = static_cast<ConvexCollider&>(col).points;
      if (pts.size() < 4) return complain(col, "needs at least 4 points, has " + std::to_string(pts.size()));
      c->shape = hullOf(pts, signedScale);
      break;
    }
    case Collider::Kind::Mesh: {
      auto& m = static_cast<MeshCollider&>(col);
      if (m.convex || c->body) {
        if (!m.convex)
          log::warning("MeshCollider on \"" + o.name +
                       "\" belongs to a body: only a convex mesh can, so its convex hull is used");
        if (m.vertices.size() < 4)
          return complain(col, "needs at least 4 vertices, has " + std::to_string(m.vertices.size()));
        c->shape = hullOf(m.vertices, signedScale);
        break;
      }
      if (m.triangles.empty() || m.triangles.size() % 3 != 0)
        return complain(col, "triangles must hold three vertex indices per triangle");
      c->mesh = std::make_unique<btTriangleMesh>();
      for (size_t i = 0; i < m.triangles.size(); i += 3) {
        btVector3 v[3];
        for (int k = 0; k < 3; ++k) {
          int idx = m.triangles[i + k];
          // The sign is tested before the cast, since a negative index would turn into a huge
          // unsigned one. One bad index drops the whole mesh, including triangles already added.
          if (idx < 0 || size_t(idx) >= m.vertices.size()) {
            c->mesh.reset();
            return complain(col, "triangle index " + std::to_string(idx) + " is outside the " +
                                     std::to_string(m.vertices.size()) + " vertices");
          }
          v[k] = bt(scale(m.vertices[size_t(idx)], signedScale));
        }
        c->mesh->addTriangle(v[0], v[1], v[2], false);
      }
      // The shape reads the triangles through this pointer and does not copy them, so c->mesh must
      // live as long as the shape.
      auto tri = std::make_unique<btBvhTriangleMeshShape>(c->mesh.get(), true);
      // Smooth the contacts at the edges between triangles, where fast
      // wheels would otherwise be kicked.
      c->edgeInfo = std::make_unique<btTriangleInfoMap>();
      // This also attaches the map to the shape by plain pointer; c->edgeInfo stays its owner.
      btGenerateInternalEdgeInfo(tri.get(), c->edgeInfo.get());
      c->shape = std::move(tri);
      break;
    }
  }
  // colliderAt reads this pointer from a compound's child shapes to find which collider was
  // touched.
  c->shape->setUserPointer(c);
}

}  // namespace physics_impl

// ---------------------------------------------------------------- Collider

Collider::Collider(Kind kind) : kind_(kind), impl_(std::make_unique<ColliderImpl>(this)) {}
Collider::~Collider() = default;

// Flushes first, so that pending changes are applied before the body is read. Returns null for a
// collider without a body.
Rigidbody* Collider::attachedRigidbody() const {
  World::get().flush();
  return impl_->body ? impl_->body->comp : nullptr;
}

void Collider::refresh() {
  World& w = World::get();
  w.markPending(impl_.get());
  w.flush();
}

void Collider::onEnable() {
  World::get().addCollider(impl_.get());
}
void Collider::onDisable() {
  World::get().removeCollider(impl_.get());
}
// impl_ is freed together with this component, so the world has to drop its pointers to it before
// then.
void Collider::onDestroy() {
  World::get().forget(impl_.get());
}

}  // namespace rf
