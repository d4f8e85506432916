// The Physics settings and queries, the system that steps the world, the
// template fields of the physics components and their registration.
#include <cmath>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/physics/world.h"

namespace rf {

using namespace physics_impl;

// ---------------------------------------------------------------- Physics

Vec3 Physics::gravity() {
  return rfv(World::get().gravity);
}

// The World keeps its own copy of the vector because bodies take their gravity from it when they
// are built (World::addToWorld) and when setUseGravity turns gravity back on. The live Bullet
// world is told as well when there is one; dynamics() may be null.
void Physics::setGravity(Vec3 g) {
  World& w = World::get();
  w.gravity = bt(g);
  if (w.dynamics()) w.dynamics()->setGravity(w.gravity);
  w.wakeAll();
}

int Physics::solverIterations() {
  return World::get().iterations;
}

// A count below 1 is refused and the old one stays. The World's copy is what solverIterations()
// returns, so the setting can be made and read back while dynamics() is still null.
void Physics::setSolverIterations(int n) {
  if (n < 1) {
    log::error("Physics: solver iterations must be at least 1, found " + std::to_string(n));
    return;
  }
  World& w = World::get();
  w.iterations = n;
  if (w.dynamics()) w.dynamics()->getSolverInfo().m_numIterations = n;
}

// Both colliders must exist, since the pair is stored by their impls and not by their objects. A
// null is logged and changes nothing.
void Physics::ignoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b) {
    log::error("Physics::ignoreCollision: a collider is missing");
    return;
  }
  World::get().ignorePair(a->impl(), b->impl(), ignore);
}

// Looks the pair up in ignoredPairs, so it answers for this pair alone and says nothing about the
// layers of the two. A missing collider counts as not ignored, without a log.
bool Physics::getIgnoreCollision(const Collider* a, const Collider* b) {
  if (!a || !b) return false;
  uint32_t x = a->impl().id, y = b->impl().id;
  // The smaller id goes in the high 32 bits, so the order of the arguments does not matter: ids 7
  // and 3 give (3 << 32) | 7 either way round. The key must be formed just as the stored ones are,
  // or the lookup misses.
  uint64_t key = x < y ? (uint64_t(x) << 32) | y : (uint64_t(y) << 32) | x;
  return World::get().ignoredPairs.count(key) > 0;
}

// The matrix is symmetric: bit b of layerMask[a] and bit a of layerMask[b] are changed together,
// and a set bit means the two layers collide. Ignoring 3 and 5 clears bit 5 of mask 3 and bit 3 of
// mask 5. With a equal to b both writes hit the same bit.
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= layers::kCount || b < 0 || b >= layers::kCount) {
    log::error("Physics::ignoreLayerCollision: layer " +
               std::to_string(a < 0 || a >= layers::kCount ? a : b) + " is outside 0..31");
    return;
  }
  World& w = World::get();
  // One half of the matrix is enough to read the old state, because both halves are kept equal.
  // When nothing changes, the return below spares the World the layerChanged call.
  bool was = !((w.layerMask[a] >> b) & 1u);
  if (was == ignore) return;
  if (ignore) {
    w.layerMask[a] &= ~(1u << b);
    w.layerMask[b] &= ~(1u << a);
  } else {
    w.layerMask[a] |= 1u << b;
    w.layerMask[b] |= 1u << a;
  }
  // Called after both masks are written, so whatever the World works out again for these layers
  // sees the new setting.
  w.layerChanged(a, b);
}

// Turns the names into indices and hands over to the index version, which does the work. A
// negative index means the name has no layer; the log names the first of the two that failed.
void Physics::ignoreLayerCollision(std::string_view a, std::string_view b, bool ignore) {
  int la = layers::byName(a), lb = layers::byName(b);
  if (la < 0 || lb < 0) {
    log::error("Physics::ignoreLayerCollision: no room for layer \"" + std::string(la < 0 ? a : b) + "\"");
    return;
  }
  ignoreLayerCollision(la, lb, ignore);
}

// An index outside the layer range reads as not ignored; the check also keeps the shift and the
// array access in range.
bool Physics::getIgnoreLayerCollision(int a, int b) {
  if (a < 0 || a >= layers::kCount || b < 0 || b >= layers::kCount) return false;
  return !((World::get().layerMask[a] >> b) & 1u);
}

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      bool hitTriggers) {
  return World::get().raycast(origin, direction, hit, maxDistance, layerMask, hitTriggers);
}

void Physics::resetSettings() {
  World::get().resetSettings();
}

void PhysicsSystem::fixedStep(float dt) {
  World::get().step(dt);
}

void PhysicsSystem::prepareRender() {
  World::get().placeDrawn(Engine::get().stepAlpha());
}

// ---------------------------------------------------------------- template fields

namespace {

// An absent key gives back def unchecked, which lets the callers pass the field's current value
// and keep it. The test is written as !(v > 0) so that NaN fails too; infinity is caught by
// isfinite.
float positive(FieldReader& r, const std::string& key, float def) {
  if (!r.has(key)) return def;
  float v = r.number(key);
  if (!(v > 0) || !std::isfinite(v)) r.fail(key, "must be above 0, found " + std::to_string(v));
  return v;
}

// Like positive(), but 0 passes, for fields where 0 is a meaningful setting such as drag or
// friction.
float notNegative(FieldReader& r, const std::string& key, float def) {
  if (!r.has(key)) return def;
  float v = r.number(key);
  if (!(v >= 0) || !std::isfinite(v)) r.fail(key, "must not be below 0, found " + std::to_string(v));
  return v;
}

float unit(FieldReader& r, const std::string& key, float def) {
  if (!r.has(key)) return def;
  float v = r.number(key);
  // NaN fails both comparisons and so is refused; infinity is above 1.
  if (!(v >= 0 && v <= 1)) r.fail(key, "must be within 0..1, found " + std::to_string(v));
  return v;
}

// [[x, y, z], ...] or a flat list of numbers, three per point.
std::vector<Vec3> points(FieldReader& r, const std::string& key) {
  std::vector<Vec3> out;
  const nlohmann::json* j = r.raw(key);
  if (!j) return out;
  if (!j->is_array()) r.fail(key, "expected a list of [x, y, z] points");
  // The first element decides the form of the whole list: [0, 0, 0, 1, 0, 0] is read as two
  // points, [[0, 0, 0], [1, 0, 0]] as the same two. An empty list is not flat, skips the loop
  // below and gives no points, so a minimum count is left to the caller.
  bool flat = !j->empty() && (*j)[0].is_number();
  if (flat) {
    if (j->size() % 3 != 0)
      r.fail(key, "a flat list needs three numbers per point, found " + std::to_string(j->size()));
    // The size is a multiple of 3 here, so i + 1 and i + 2 stay inside the list. Each element is
    // still checked, since only the first is known to be a number.
    for (size_t i = 0; i < j->size(); i += 3) {
      if (!(*j)[i].is_number() || !(*j)[i + 1].is_number() || !(*j)[i + 2].is_number())
        r.fail(key, "expected numbers at " + std::to_string(i));
      out.push_back({(*j)[i].get<float>(), (*j)[i + 1].get<float>(), (*j)[i + 2].get<float>()});
    }
    return out;
  }
  for (size_t i = 0; i < j->size(); ++i) {
    const auto& p = (*j)[i];
    if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
      r.fail(key, "point " + std::to_string(i) + " is not [x, y, z]");
    out.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
  }
  return out;
}

// Gives an axis index: 0 for x, 1 for y, 2 for z. The letter may be in either case.
int direction(FieldReader& r, const std::string& key, int def) {
  const nlohmann::json* j = r.raw(key);
  if (!j) return def;
  // Only whole JSON numbers count: 1 is taken, while 1.0 is a floating-point value and ends at the
  // last fail.
  if (j->is_number_integer()) {
    int d = j->get<int>();
    if (d < 0 || d > 2) r.fail(key, "must be 0, 1 or 2 (x, y, z), found " + std::to_string(d));
    return d;
  }
  if (j->is_string()) {
    std::string s = j->get<std::string>();
    if (s == "X" || s == "x") return 0;
    if (s == "Y" || s == "y") return 1;
    if (s == "Z" || s == "z") return 2;
    r.fail(key, "must be \"X\", \"Y\" or \"Z\", found \"" + s + "\"");
  }
  // No return follows, here or in motion(), so both functions rely on fail not coming back.
  r.fail(key, "expected 0, 1, 2 or \"X\", \"Y\", \"Z\"");
}

JointMotion motion(FieldReader& r, const std::string& key, JointMotion def) {
  if (!r.has(key)) return def;
  std::string s = r.string(key);
  if (s == "Locked") return JointMotion::Locked;
  if (s == "Limited") return JointMotion::Limited;
  if (s == "Free") return JointMotion::Free;
  r.fail(key, "must be \"Locked\", \"Limited\" or \"Free\", found \"" + s + "\"");
}

Vec3 axisField(FieldReader& r, const std::string& key, Vec3 def) {
  if (!r.has(key)) return def;
  Vec3 v = r.vec3(key);
  // Compares the squared length, so an axis shorter than about 1e-6 counts as zero. Such a vector
  // has no usable direction. The axis is returned as given, not normalized.
  if (v.sqrLength() < 1e-12f) r.fail(key, "must not be zero");
  return v;
}

}  // namespace

// Reads into BodyImpl, with the current values as defaults, so keys the template leaves out keep
// what they had. Mass, gravity, centre of mass and the like reach Bullet when the World builds the
// body; the freeze settings are passed on at the end by applyFactors.
void Rigidbody::load(FieldReader& r) {
  BodyImpl& b = *impl_;
  b.mass = positive(r, "mass", b.mass);
  b.drag = notNegative(r, "drag", b.drag);
  b.angularDrag = notNegative(r, "angularDrag", b.angularDrag);
  b.gravity = r.boolean("useGravity", b.gravity);
  b.kinematic = r.boolean("isKinematic", b.kinematic);
  if (r.has("centerOfMass")) {
    // The flag makes the build use this point instead of the one worked out from the colliders.
    b.hasCom = true;
    b.com = r.vec3("centerOfMass");
  }
  if (r.has("inertiaTensor")) {
    Vec3 m = r.vec3("inertiaTensor");
    if (!(m.x > 0 && m.y > 0 && m.z > 0)) r.fail("inertiaTensor", "every moment must be above 0");
    b.hasInertia = true;
    b.inertia = m;
  }
  if (r.has("inertiaTensorRotation")) {
    // Has to come after the inertiaTensor block, which sets hasInertia. A rotation alone would
    // mean nothing, because without given moments the build derives both from the colliders.
    if (!b.hasInertia) r.fail("inertiaTensorRotation", "needs \"inertiaTensor\" as well");
    b.inertiaRot = r.rotation("inertiaTensorRotation");
  }
  b.maxAngular = notNegative(r, "maxAngularVelocity", b.maxAngular);
  if (r.has("constraints")) {
    static const std::pair<const char*, RigidbodyConstraints> names[] = {
        {"None", RigidbodyConstraints::None},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezeAll", RigidbodyConstraints::FreezeAll},
    };
    // Starts from nothing rather than from the current constraints, so the list replaces them.
    // Names add up: ["FreezePositionX", "FreezeRotation"] freezes one position axis and all
    // rotation, and "None" beside other names adds nothing.
    RigidbodyConstraints c = RigidbodyConstraints::None;
    for (const std::string& s : r.strings("constraints")) {
      bool found = false;
      for (auto& [n, v] : names)
        if (s == n) {
          c = c | v;
          found = true;
        }
      if (!found)
        r.fail("constraints", "unknown constraint \"" + s +
                                  "\" (FreezePositionX/Y/Z, FreezeRotationX/Y/Z, FreezePosition, "
                                  "FreezeRotation, FreezeAll or None)");
    }
    b.constraints = c;
  }
  b.freezeRotation = r.boolean("freezeRotation", b.freezeRotation);
  b.neverSleeps = r.boolean("neverSleeps", b.neverSleeps);
  if (r.has("collisionDetection")) {
    std::string s = r.string("collisionDetection");
    if (s == "Discrete")
      b.detection = CollisionDetection::Discrete;
    else if (s == "Continuous")
      b.detection = CollisionDetection::Continuous;
    else
      r.fail("collisionDetection", "must be \"Discrete\" or \"Continuous\", found \"" + s + "\"");
  }
  // Comes after both constraints and freezeRotation are read, as the two settings together decide
  // what may move.
  b.applyFactors();
}

// The fields shared by all collider shapes. The shape classes call this first and then read their
// own.
void Collider::load(FieldReader& r) {
  center = r.vec3("center", center);
  isTrigger = r.boolean("isTrigger", isTrigger);
  friction = notNegative(r, "friction", friction);
  bounciness = unit(r, "bounciness", bounciness);
}

void BoxCollider::load(FieldReader& r) {
  Collider::load(r);
  if (r.has("size")) {
    Vec3 s = r.vec3("size");
    // Stored only once all three sides pass, and written so that a NaN side fails too.
    if (!(s.x > 0 && s.y > 0 && s.z > 0)) r.fail("size", "must be above 0 on every axis");
    size = s;
  }
}

void SphereCollider::load(FieldReader& r) {
  Collider::load(r);
  radius = positive(r, "radius", radius);
}

// A capsule may have height 0, while the cylinder below needs a height above 0 because without one
// it has no volume.
void CapsuleCollider::load(FieldReader& r) {
  Collider::load(r);
  radius = positive(r, "radius", radius);
  height = notNegative(r, "height", height);
  // The rf:: prefix is needed: inside the class, direction names the member, which hides the free
  // function. The same goes for rf::points in the loaders below.
  direction = rf::direction(r, "direction", direction);
}

void CylinderCollider::load(FieldReader& r) {
  Collider::load(r);
  radius = positive(r, "radius", radius);
  height = positive(r, "height", height);
  direction = rf::direction(r, "direction", direction);
}

void ConvexCollider::load(FieldReader& r) {
  Collider::load(r);
  if (r.has("points")) {
    points = rf::points(r, "points");
    // Four is the least number of points that can enclose a volume. Checked only when the template
    // gives points.
    if (points.size() < 4)
      r.fail("points", "needs at least 4 points, found " + std::to_string(points.size()));
  }
}

// Vertices are read before triangles because each index is checked against the vertex count.
// Reading them the other way round would test the indices against an outdated list.
void MeshCollider::load(FieldReader& r) {
  Collider::load(r);
  if (r.has("vertices")) vertices = rf::points(r, "vertices");
  convex = r.boolean("convex", convex);
  if (r.has("triangles")) {
    const nlohmann::json* j = r.raw("triangles");
    if (!j->is_array()) r.fail("triangles", "expected a list of vertex indices");
    triangles.clear();
    for (auto& e : *j) {
      if (!e.is_number_integer()) r.fail("triangles", "expected whole vertex indices");
      int i = e.get<int>();
      // The negative test comes first, since a negative index cast to size_t would turn into a
      // huge number.
      if (i < 0 || size_t(i) >= vertices.size())
        r.fail("triangles", "vertex index " + std::to_string(i) + " is outside the " +
                                std::to_string(vertices.size()) + " vertices");
      triangles.push_back(i);
    }
    if (triangles.size() % 3 != 0)
      r.fail("triangles", "needs three indices per triangle, found " + std::to_string(triangles.size()));
  }
  // Checked on the final state, even when the template names none of these fields. A convex mesh
  // is judged by its vertices and may go without triangles; otherwise at least one triangle is
  // required.
  if (convex ? vertices.size() < 4 : triangles.empty())
    r.fail(convex ? "vertices" : "triangles",
           convex ? "a convex mesh needs at least 4 vertices" : "a mesh needs at least one triangle");
}

void Joint::load(FieldReader& r) {
  if (r.has("connectedBody")) {
    // When no object comes back, connectedBody becomes null without an error. An object that lacks
    // a Rigidbody is an error, so the Rigidbody must already be on it when the joint is loaded.
    Object* o = r.object("connectedBody");
    Rigidbody* b = o ? o->get<Rigidbody>() : nullptr;
    if (o && !b) r.fail("connectedBody", "object \"" + o->name + "\" has no Rigidbody");
    connectedBody = b;
  }
  anchor = r.vec3("anchor", anchor);
  axis = axisField(r, "axis", axis);
  enableCollision = r.boolean("enableCollision", enableCollision);
}

void HingeJoint::load(FieldReader& r) {
  Joint::load(r);
  useLimits = r.boolean("useLimits", useLimits);
  minAngle = r.number("minAngle", minAngle);
  maxAngle = r.number("maxAngle", maxAngle);
  // Compared after both are read, so a template that gives only one of them is checked against the
  // other's current value.
  if (minAngle > maxAngle)
    r.fail("maxAngle", "must not be below minAngle (" + std::to_string(minAngle) + ")");
  useSpring = r.boolean("useSpring", useSpring);
  spring = notNegative(r, "spring", spring);
  damper = notNegative(r, "damper", damper);
  targetAngle = r.number("targetAngle", targetAngle);
}

void ConfigurableJoint::load(FieldReader& r) {
  Joint::load(r);
  secondaryAxis = axisField(r, "secondaryAxis", secondaryAxis);
  xMotion = motion(r, "xMotion", xMotion);
  yMotion = motion(r, "yMotion", yMotion);
  zMotion = motion(r, "zMotion", zMotion);
  angularXMotion = motion(r, "angularXMotion", angularXMotion);
  angularYMotion = motion(r, "angularYMotion", angularYMotion);
  angularZMotion = motion(r, "angularZMotion", angularZMotion);
  // Shorthand for a range that is symmetric on all three axes. It is read before linearLower and
  // linearUpper so that these can override it: linearLimit 0.5 with linearUpper [1, 1, 1] ends as
  // -0.5 to 1 on each axis.
  if (r.has("linearLimit")) {
    float l = notNegative(r, "linearLimit", 0);
    linearLower = {-l, -l, -l};
    linearUpper = {l, l, l};
  }
  linearLower = r.vec3("linearLower", linearLower);
  linearUpper = r.vec3("linearUpper", linearUpper);
  angularLower = r.vec3("angularLower", angularLower);
  angularUpper = r.vec3("angularUpper", angularUpper);
  // Equal bounds pass, which leaves a single allowed value on that axis.
  if (linearLower.x > linearUpper.x || linearLower.y > linearUpper.y || linearLower.z > linearUpper.z)
    r.fail("linearUpper", "must not be below linearLower on any axis");
  if (angularLower.x > angularUpper.x || angularLower.y > angularUpper.y || angularLower.z > angularUpper.z)
    r.fail("angularUpper", "must not be below angularLower on any axis");
  // The four vectors share one rule, no negative component, so one loop checks them and then picks
  // the member by name. A new name in the list also needs its own assignment below, or its value
  // is read and dropped.
  for (const char* k : {"linearSpring", "linearDamper", "angularSpring", "angularDamper"}) {
    if (!r.has(k)) continue;
    Vec3 v = r.vec3(k);
    if (v.x < 0 || v.y < 0 || v.z < 0) r.fail(k, "must not be below 0 on any axis");
    std::string key = k;
    if (key == "linearSpring") linearSpring = v;
    if (key == "linearDamper") linearDamper = v;
    if (key == "angularSpring") angularSpring = v;
    if (key == "angularDamper") angularDamper = v;
  }
  targetPosition = r.vec3("targetPosition", targetPosition);
  targetAngles = r.vec3("targetAngles", targetAngles);
  stopERP = unit(r, "stopERP", stopERP);
}

// ---------------------------------------------------------------- registration

namespace physics {

// These names are how the components are known to the Registry. Collider and Joint are only bases
// for the loaders and are not registered.
void registerComponents() {
  Registry::add<Rigidbody>("Rigidbody");
  Registry::add<BoxCollider>("BoxCollider");
  Registry::add<SphereCollider>("SphereCollider");
  Registry::add<CapsuleCollider>("CapsuleCollider");
  Registry::add<CylinderCollider>("CylinderCollider");
  Registry::add<ConvexCollider>("ConvexCollider");
  Registry::add<MeshCollider>("MeshCollider");
  Registry::add<HingeJoint>("HingeJoint");
  Registry::add<ConfigurableJoint>("ConfigurableJoint");
}

// One instance, made on first use and alive until the program ends, so the pointer that install()
// gives the engine stays valid.
PhysicsSystem& system() {
  static PhysicsSystem s;
  return s;
}

void install() {
  registerComponents();
  Engine::get().addSystem(&system());
}

double bulletSeconds() {
  return physics_impl::World::get().bulletSeconds();
}

}  // namespace physics

}  // namespace rf
