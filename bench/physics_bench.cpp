// Physics step benchmarks: one 0.02 s step of a bike-like rig (frame, two
// suspensions, two wheels, four joints) resting on a static ramp mesh among
// 24 loose boxes and balls; 30 bodies in all.
//   BM_PhysicsStep/bare    the world built directly in Bullet
//   BM_PhysicsStep/engine  the same world through engine/physics, with
//                          placement sync, write-back and contact events
// The engine run also reports "vs_bare": its time per step over the bare
// world's, both stepped in alternation in the same run.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/physics/physics.h"

namespace {

using rf::Quat;
using rf::Vec3;

// ---------------------------------------------------------------- the scene

struct BodyDef {
  // A None body carries mass and joints but no collision geometry, so its inertia has to be given
  // by hand: there is no shape to derive it from.
  enum Shape { Box, Ball, None } shape;
  Vec3 size;  // box size, or radius in x
  float mass;
  Vec3 position;
  Quat rotation;
  bool rig;
  Vec3 com;       // rig frame only
  Vec3 inertia;   // set by hand when x > 0
  float maxSpin;  // rad/s
};

struct JointDef {
  enum Kind { Hinge, SwingArm, Fork } kind;
  // Both are indices into the list bodies() returns, so reordering that list means renumbering
  // kJoints.
  int own, connected;
  Vec3 anchor;  // in the own body's space
};

// The first five entries are the rig, in the order kJoints refers to them: frame 0, rear
// suspension 1, front suspension 2, rear wheel 3, front wheel 4. Loose bodies may only be appended
// after them. Both worlds build from this list, which keeps their content the same.
std::vector<BodyDef> bodies() {
  std::vector<BodyDef> b;
  Quat none;
  Quat rake = Quat::angleAxis(25, {0, 0, 1});
  b.push_back(
      {BodyDef::Box, {1, 0.56f, 0.5f}, 14, {0, 0.95f, 0}, none, true, {0.3f, -0.1f, 0}, {1, 1.2f, 2.4f}, 50});
  b.push_back({BodyDef::None, {}, 1.5f, {-0.35f, 0.4f, 0}, none, true, {}, {0.004f, 0.031f, 0.031f}, 50});
  b.push_back({BodyDef::None, {}, 1.5f, {0.7f, 0.6f, 0}, rake, true, {}, {0.021f, 0.004f, 0.021f}, 50});
  // Wheel centres sit at y = 0.35, equal to the radius, so the rig starts out just touching the
  // flat part of the ramp mesh.
  b.push_back({BodyDef::Ball, {0.35f, 0, 0}, 1.5f, {-0.6f, 0.35f, 0}, none, true, {}, {}, 48});
  b.push_back({BodyDef::Ball, {0.35f, 0, 0}, 1.5f, {0.8f, 0.35f, 0}, none, true, {}, {}, 48});
  // Integer division puts two crates at each x: i = 0 and 1 share x = 3 at heights 0.25 and 0.75,
  // i = 2 and 3 share x = 5. With 0.5 m crates the upper one starts exactly on the lower.
  // Successive stacks alternate between z = 1 and z = -1.
  for (int i = 0; i < 12; ++i)  // six stacks of two crates
    b.push_back({BodyDef::Box,
                 {0.5f, 0.5f, 0.5f},
                 2,
                 {3.0f + 2 * (i / 2), 0.25f + 0.5f * (i % 2), i % 4 < 2 ? 1.0f : -1.0f},
                 none,
                 false,
                 {},
                 {},
                 50});
  // Balls stand 1 m apart from x = -15 to -4 on alternating sides, with y equal to their radius so
  // they start on the ground.
  for (int i = 0; i < 12; ++i)
    b.push_back({BodyDef::Ball,
                 {0.25f, 0, 0},
                 1,
                 {-15.0f + i, 0.25f, i % 2 ? 1.0f : -1.0f},
                 none,
                 false,
                 {},
                 {},
                 50});
  return b;
}

const JointDef kJoints[] = {
    {JointDef::SwingArm, 1, 0, {0.25f, 0, 0}},  // rear suspension: a sprung hinge at the pivot
    {JointDef::Fork, 2, 0, {0, 0, 0}},          // front suspension: sprung travel along the fork
    {JointDef::Hinge, 3, 1, {0, 0, 0}},         // rear wheel
    {JointDef::Hinge, 4, 2, {0, 0, 0}},         // front wheel
};

// Flat from x = -20 to 15, a 15 degree ramp to x = 25, flat to 30; 5 m segments.
void rampMesh(std::vector<Vec3>& v, std::vector<int>& t) {
  const float xs[] = {-20, -15, -10, -5, 0, 5, 10, 15, 20, 25, 30};
  for (float x : xs) {
    // 0.268 is the tangent of 15 degrees: x = 20 gives 5 * 0.268 = 1.34, and the 10 m ramp ends at
    // 2.68, the height of the last flat piece.
    float y = x <= 15 ? 0 : (x >= 25 ? 2.68f : (x - 15) * 0.268f);
    v.push_back({x, y, -3});
    v.push_back({x, y, 3});
  }
  // Each x owns two vertices, so segment i starts at vertex 2 * i. Eleven positions give ten
  // segments and 20 triangles. The winding makes both triangles of a segment face up; reversing an
  // index pair would turn a normal downwards.
  for (int i = 0; i + 1 < int(std::size(xs)); ++i) {
    int a = 2 * i;
    t.insert(t.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
}

// ---------------------------------------------------------------- bare Bullet

btScalar average(const btCollisionObject* a, const btCollisionObject* b) {
  // Replaces Bullet's default of multiplying the two values. A loose crate on the ramp gets (0.6 +
  // 1) / 2 = 0.8, where the product would be 0.6.
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar averageBounce(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}
bool smoothEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                 const btCollisionObjectWrapper* w1, int part1, int index1) {
  // btAdjustInternalEdgeContacts wants the triangle's wrapper first, hence w1 before w0 together
  // with w1's part and index. It corrects normals at edges shared by neighbouring triangles, so
  // that a wheel rolling over a seam isn't kicked by it.
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  return true;
}

btVector3 bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
btQuaternion bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}

// The same settings engine/physics gives its world.
struct Bare {
  // Declaration order matters here. The world is built from the four members above it, and since
  // members are destroyed in reverse, it outlives the shapes, bodies and joints declared below it.
  // The mesh and edge map likewise outlive the shape that points to them.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btTriangleMesh mesh;
  btTriangleInfoMap edges;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> rbs;
  std::vector<btTransform> frames;  // body frame in its object's frame
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  std::unique_ptr<btCollisionObject> ground;
  std::vector<btRigidBody*> wheels;

  // Runs before each substep, as the last argument of setInternalTickCallback asks for a pre-tick
  // call. That call also stores the Bare pointer which is read back here as the world's user info.
  static void clampSpin(btDynamicsWorld* w, btScalar) {
    for (btRigidBody* rb : static_cast<Bare*>(w->getWorldUserInfo())->wheels) {
      btVector3 v = rb->getAngularVelocity();
      // Scales the vector so the spin axis is kept: 60 rad/s is multiplied by 48 / 60 and becomes
      // 48. The 48 has to agree with the wheels' maxSpin in bodies().
      if (v.length2() > 48 * 48) rb->setAngularVelocity(v * (48 / v.length()));
    }
  }

  Bare() {
    boxSphere.m_swapped = true;
    // The dispatcher looks algorithms up by the ordered pair of shape types, so sphere against box
    // and box against sphere each need an entry. The swapped one tells the algorithm that the
    // sphere comes second.
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
    world.setGravity({0, -9.81f, 0});
    world.getSolverInfo().m_numIterations = 10;
    world.getSolverInfo().m_splitImpulse = true;
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    // Bounding boxes are then refreshed for active objects only, which spares the static ground a
    // refresh in each substep.
    world.setForceUpdateAllAabbs(false);
    world.setInternalTickCallback(&clampSpin, this, true);
    // These three are Bullet globals rather than settings of one world, so they apply to any
    // Bullet world stepped in this process while they remain set.
    gCalculateCombinedFrictionCallback = &average;
    gCalculateCombinedRestitutionCallback = &averageBounce;
    gContactAddedCallback = &smoothEdges;

    std::vector<Vec3> v;
    std::vector<int> t;
    rampMesh(v, t);
    for (size_t i = 0; i < t.size(); i += 3)
      mesh.addTriangle(bt(v[size_t(t[i])]), bt(v[size_t(t[i + 1])]), bt(v[size_t(t[i + 2])]), false);
    auto tri = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
    // Stores the edge data in the map and attaches the map to the shape. smoothEdges relies on it,
    // so this has to happen before the first step.
    btGenerateInternalEdgeInfo(tri.get(), &edges);
    ground = std::make_unique<btCollisionObject>();
    ground->setCollisionShape(tri.get());
    // Bullet calls gContactAddedCallback only for contacts where one of the objects carries the
    // custom material flag; without it smoothEdges would not run.
    ground->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    ground->setFriction(1);
    ground->setRestitution(0);
    world.addCollisionObject(ground.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    // Marks the ground inactive, which is what lets the setForceUpdateAllAabbs(false) setting skip
    // it.
    ground->setActivationState(ISLAND_SLEEPING);
    shapes.push_back(std::move(tri));

    // A bit above Bullet's built-in filter groups. Rig bodies join this group and mask it out, so
    // they pass through each other but still meet the ground and the loose bodies.
    const int rigGroup = 64;
    for (const BodyDef& d : bodies()) {
      btCollisionShape* leaf = nullptr;
      if (d.shape == BodyDef::Box) {
        // Bullet takes half extents while BodyDef holds full sizes: a 0.5 m crate becomes 0.25 per
        // axis.
        auto box = std::make_unique<btBoxShape>(bt(d.size * 0.5f));
        leaf = box.get();
        shapes.push_back(std::move(box));
      } else if (d.shape == BodyDef::Ball) {
        auto ball = std::make_unique<btSphereShape>(d.size.x);
        leaf = ball.get();
        shapes.push_back(std::move(ball));
      } else {
        shapes.push_back(std::make_unique<btEmptyShape>());
        leaf = shapes.back().get();
      }
      // A Bullet body's origin is its centre of mass, so the offset is applied twice: the shape
      // moves by its inverse and the body by the offset itself. For the rig frame the mass centre
      // lands at (0.3, 0.85, 0) and the box centre comes back to (0, 0.95, 0).
      btTransform frame(btQuaternion::getIdentity(), bt(d.com));
      btCollisionShape* shape = leaf;
      if (d.com != Vec3{}) {  // off-centre mass: the box goes into a compound
        auto compound = std::make_unique<btCompoundShape>(false, 1);
        compound->addChildShape(frame.inverse(), leaf);
        shape = compound.get();
        shapes.push_back(std::move(compound));
      }
      btVector3 inertia = bt(d.inertia);
      // Reached only by boxes and balls. The None bodies all have a positive inertia.x, and an
      // empty shape cannot compute an inertia.
      if (d.inertia.x <= 0) leaf->calculateLocalInertia(d.mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(d.mass, nullptr, shape, inertia);
      info.m_friction = d.shape == BodyDef::Ball && d.rig ? 1.0f : 0.6f;
      if (d.rig && d.shape == BodyDef::Box) info.m_friction = 0.5f;
      auto rb = std::make_unique<btRigidBody>(info);
      // Clears the gyroscopic force flag that Bullet sets on new bodies by default.
      rb->setFlags(0);
      rb->setCenterOfMassTransform(btTransform(bt(d.rotation), bt(d.position)) * frame);
      if (d.rig) {
        // Keeps the rig in the x-y plane: it can move along x and y and turn about z only. The
        // engine world does the same with its freeze constraints.
        rb->setLinearFactor({1, 1, 0});
        rb->setAngularFactor({0, 0, 1});
      }
      world.addRigidBody(rb.get(), d.rig ? rigGroup : btBroadphaseProxy::DefaultFilter,
                         d.rig ? btBroadphaseProxy::AllFilter ^ rigGroup : btBroadphaseProxy::AllFilter);
      // No body falls asleep, so the amount of work per step doesn't drop once the scene has come
      // to rest.
      rb->forceActivationState(DISABLE_DEACTIVATION);
      // Only the two wheels have a limit below 50, so this picks the bodies clampSpin handles.
      if (d.maxSpin < 50) wheels.push_back(rb.get());
      frames.push_back(frame);
      rbs.push_back(std::move(rb));
    }
    std::vector<BodyDef> defs = bodies();
    for (const JointDef& j : kJoints) {
      const BodyDef& own = defs[size_t(j.own)];
      // The anchor is relative to the body's own origin, not its mass centre, so the placement
      // comes from the definition instead of the rigid body. The swing arm's pivot is -0.35 + 0.25
      // = -0.1 in x, at height 0.4.
      btTransform place(bt(own.rotation), bt(own.position));
      btTransform jointWorld = place * btTransform(btQuaternion::getIdentity(), bt(j.anchor));
      btRigidBody& a = *rbs[size_t(j.connected)];
      btRigidBody& b = *rbs[size_t(j.own)];
      // Expressing one world frame in both bodies makes the two joint frames coincide at the
      // start, so travel and angle begin at zero. The fork's frame inherits the 25 degree rake,
      // which tilts its sliding y axis.
      btTransform inA = a.getCenterOfMassTransform().inverse() * jointWorld;
      btTransform inB = b.getCenterOfMassTransform().inverse() * jointWorld;
      if (j.kind == JointDef::Hinge) {
        // Bullet's hinge turns about the frames' z, the joint axis here.
        joints.push_back(std::make_unique<btHingeConstraint>(a, b, inA, inB, false));
      } else {
        // A sprung 6-DoF joint: the swing arm turns about z, the fork
        // slides along its own y; everything else is locked.
        auto c = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, inA, inB, RO_XYZ);
        for (int i = 0; i < 6; ++i) c->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, i);
        // Equal lower and upper limits lock an axis. All six are locked first, then the one sprung
        // axis is opened again below.
        for (int i = 0; i < 6; ++i) c->setLimit(i, 0, 0);
        // Indices 0 to 2 are translation along x, y, z and 3 to 5 rotation about them, so 5 is the
        // swing about z and 1 the slide along y.
        int axis = j.kind == JointDef::SwingArm ? 5 : 1;
        if (axis == 5)
          c->setLimit(5, -0.33f, 0.22f);
        else
          c->setLimit(1, -0.1f, 0.15f);
        c->enableSpring(axis, true);
        c->setStiffness(axis, axis == 5 ? 304 : 1500, false);
        c->setDamping(axis, axis == 5 ? 12 : 60, false);
        // The fork starts at zero travel while its spring rests at 0.06 m, so it is preloaded with
        // 1500 * 0.06 = 90 N.
        c->setEquilibriumPoint(axis, axis == 5 ? 0 : 0.06f);
        joints.push_back(std::move(c));
      }
      // The true turns off collision between the two bodies the joint links.
      world.addConstraint(joints.back().get(), true);
    }
  }
  // The world holds plain pointers and outlives these objects, so they must be taken out before
  // the members are destroyed. Joints go first because removing one still touches its two bodies.
  ~Bare() {
    for (auto& j : joints) world.removeConstraint(j.get());
    for (auto& rb : rbs) world.removeRigidBody(rb.get());
    world.removeCollisionObject(ground.get());
  }
  // 0.02 s splits into exactly two substeps of 0.01 s with nothing carried over, so each call does
  // the same number of solver passes.
  void step() { world.stepSimulation(0.02f, 2, 0.01f); }
};

// ---------------------------------------------------------------- through the engine

class Counter : public rf::Component {
 public:
  long contacts = 0;
  void onCollisionEnter(const rf::Contact&) override { ++contacts; }
  void onCollisionStay(const rf::Contact&) override { ++contacts; }
  void onCollisionExit(const rf::Contact&) override { ++contacts; }
};

void buildEngineWorld() {
  rf::Engine& e = rf::Engine::get();
  e.reset();
  rf::Physics::resetSettings();
  int bike = rf::layers::byName("Motorcycle");
  // Counterpart of the bare world's rigGroup mask: parts of the bike don't collide with each
  // other.
  rf::Physics::ignoreLayerCollision(bike, bike);
  rf::Object* ground = e.create("Ramp");
  auto* mesh = ground->add<rf::MeshCollider>();
  rampMesh(mesh->vertices, mesh->triangles);
  mesh->friction = 1;
  std::vector<rf::Rigidbody*> rbs;
  for (const BodyDef& d : bodies()) {
    rf::Object* o = e.create(d.rig ? "Rig" : "Loose");
    o->setPositionAndRotation(d.position, d.rotation);
    if (d.rig) o->layer = bike;
    if (d.shape == BodyDef::Box) {
      auto* c = o->add<rf::BoxCollider>();
      c->size = d.size;
      if (d.rig) c->friction = 0.5f;
    } else if (d.shape == BodyDef::Ball) {
      auto* c = o->add<rf::SphereCollider>();
      c->radius = d.size.x;
      if (d.rig) c->friction = 1;
    }
    auto* rb = o->add<rf::Rigidbody>();
    rb->setMass(d.mass);
    rb->setAngularDrag(0);
    rb->setMaxAngularVelocity(d.maxSpin);
    rb->setNeverSleeps(true);  // the bare world's bodies never sleep either: the same work each step
    if (d.com != Vec3{}) rb->setCenterOfMass(d.com);
    if (d.inertia.x > 0) rb->setInertiaTensor(d.inertia);
    if (d.rig)
      rb->setConstraints(rf::RigidbodyConstraints::FreezePositionZ |
                         rf::RigidbodyConstraints::FreezeRotationX |
                         rf::RigidbodyConstraints::FreezeRotationY);
    if (d.shape != BodyDef::None) o->add<Counter>();
    // Kept in bodies() order so that the indices in kJoints select the same bodies as in the bare
    // world.
    rbs.push_back(rb);
  }
  for (const JointDef& j : kJoints) {
    rf::Object& o = rbs[size_t(j.own)]->object();
    if (j.kind == JointDef::Hinge) {
      auto* h = o.add<rf::HingeJoint>();
      h->axis = {0, 0, 1};
      h->anchor = j.anchor;
      h->connectedBody = rbs[size_t(j.connected)];
    } else {
      auto* c = o.add<rf::ConfigurableJoint>();
      c->anchor = j.anchor;
      c->connectedBody = rbs[size_t(j.connected)];
      // Everything is locked first; the branches below then release a single axis, so these
      // assignments have to stay ahead of them.
      c->xMotion = c->yMotion = c->zMotion = rf::JointMotion::Locked;
      c->angularXMotion = c->angularYMotion = c->angularZMotion = rf::JointMotion::Locked;
      if (j.kind == JointDef::SwingArm) {
        c->angularZMotion = rf::JointMotion::Limited;
        // Limits are in degrees here and mirrored against the bare joint's -0.33 to 0.22 rad: the
        // range runs from about -12.6 to 18.9 degrees.
        c->angularLower = {0, 0, -0.22f * rf::kRad2Deg};
        c->angularUpper = {0, 0, 0.33f * rf::kRad2Deg};
        c->angularSpring = {0, 0, 304};
        c->angularDamper = {0, 0, 12};
      } else {
        c->yMotion = rf::JointMotion::Limited;
        c->linearLower = {0, -0.1f, 0};
        c->linearUpper = {0, 0.15f, 0};
        c->linearSpring = {0, 1500, 0};
        c->linearDamper = {0, 60, 0};
        c->targetPosition = {0, 0.06f, 0};
      }
    }
  }
}

// Engine over bare time per step, measured in alternating blocks of 25
// steps so that both see the same machine load.
double interleavedRatio(Bare& bare) {
  using clock = std::chrono::steady_clock;
  double bareNs = 0, engineNs = 0;
  // 20 rounds of 25 steps give 500 steps per world. Times are summed before dividing, so a result
  // of 1.2 means the engine took 20 percent longer over the whole run.
  for (int round = 0; round < 20; ++round) {
    auto t0 = clock::now();
    for (int i = 0; i < 25; ++i) bare.step();
    auto t1 = clock::now();
    for (int i = 0; i < 25; ++i) rf::physics::system().fixedStep(0.02f);
    auto t2 = clock::now();
    bareNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    engineNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  return engineNs / bareNs;
}

// The bare world is built and settled in both variants, since the engine variant needs it for the
// ratio. The 300 settling steps cover 6 simulated seconds and lie outside the timed loop.
void BM_PhysicsStep(benchmark::State& state, bool engine) {
  auto bare = std::make_unique<Bare>();
  for (int i = 0; i < 300; ++i) bare->step();  // settle
  if (!engine) {
    for (auto _ : state) bare->step();
    return;
  }
  rf::physics::registerComponents();
  buildEngineWorld();
  for (int i = 0; i < 300; ++i) rf::physics::system().fixedStep(0.02f);
  // Measured before the benchmark loop starts, so the alternating blocks don't count towards the
  // reported step time.
  double ratio = interleavedRatio(*bare);
  for (auto _ : state) rf::physics::system().fixedStep(0.02f);
  state.counters["vs_bare"] = ratio;
  // Clears the engine's world at the end, as the library may call this function several times
  // while it looks for an iteration count.
  rf::Engine::get().reset();
}
BENCHMARK_CAPTURE(BM_PhysicsStep, bare, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PhysicsStep, engine, true)->Unit(benchmark::kMicrosecond);

}  // namespace
