// Contact events: which collider pairs touch after each sub-step, enter /
// stay / exit by comparing steps, delivery to the objects' components, and
// ray casts.
#include <algorithm>
#include <cmath>

#include "engine/physics/world.h"

namespace rf::physics_impl {

namespace {

const Owner* ownerOf(const btCollisionObject* o) {
  return static_cast<const Owner*>(o->getUserPointer());
}

// A lone collider answers for any index. A compound is looked up by child, and an index outside
// its children, such as -1, gives null, so callers must check the result.
ColliderImpl* colliderAt(const Owner& o, int index) {
  if (o.single) return o.single;
  if (!o.body || !o.body->compound) return nullptr;
  const btCompoundShape& cs = *o.body->compound;
  if (index < 0 || index >= cs.getNumChildShapes()) return nullptr;
  return static_cast<ColliderImpl*>(cs.getChildShape(index)->getUserPointer());
}

// Whether a contact of this collider reaches a hook: its object or its
// body's object (the receivers of deliverSide) has a contact listener.
bool listens(const ColliderImpl* c) {
  if (c->comp->object().componentHooks() & hooks::Contacts) return true;
  return c->body && (c->body->comp->object().componentHooks() & hooks::Contacts);
}

// Velocity of the body's material at world point p: linear part plus spin cross lever arm. With
// spin (0, 0, 2) and p one unit along x from the centre of mass, the spin adds (0, 2, 0). No body
// counts as standing still.
btVector3 velocityAt(const BodyImpl* b, const btVector3& p) {
  if (!b) return {0, 0, 0};
  return b->startV + b->startW.cross(p - b->rb->getCenterOfMassPosition());
}

}  // namespace

// Appends to raw_ without clearing it, so the records of several sub-steps gather there, each
// tagged with substep_, and buildEvents reduces them to one per pair.
void World::collectTouches() {
  int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    // Bullet can keep a manifold for two bodies that are merely near each other, so one without
    // points is no contact.
    if (points == 0) continue;
    const Owner* oa = ownerOf(m->getBody0());
    const Owner* ob = ownerOf(m->getBody1());
    if (!oa || !ob) continue;
    bool trigger = oa->trigger || ob->trigger;
    // Records from this index on belong to the current manifold. The merge search starts here, so
    // it leaves earlier manifolds and sub-steps alone.
    size_t first = raw_.size();
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      float d = pt.getDistance();
      // Negative distance means penetration. A trigger needs real overlap, while solid colliders
      // also count as touching across a gap of up to kContactDistance.
      if (trigger ? !(d < 0) : d > Physics::kContactDistance) continue;
      ColliderImpl* ca = colliderAt(*oa, pt.m_index0);
      ColliderImpl* cb = colliderAt(*ob, pt.m_index1);
      if (!ca || !cb || ca == cb) continue;
      // Pairs nobody listens to build no events.
      if (!listens(ca) && !listens(cb)) continue;
      btVector3 normal = pt.m_normalWorldOnB;  // from body 1 towards body 0
      // Bullet may list the two bodies in either order. Sorting by id gives a pair the same key in
      // every step, and flipping the normal along with the swap keeps it pointing from b towards
      // a, which deliverSide relies on.
      if (ca->id > cb->id) {
        std::swap(ca, cb);
        normal = -normal;
      }
      // The smaller id fills the upper half: colliders 7 and 3 give the same key as 3 and 7, with
      // 3 above and 7 below.
      uint64_t key = (uint64_t(ca->id) << 32) | cb->id;
      // One record per pair and manifold: its deepest point.
      bool merged = false;
      for (size_t k = first; k < raw_.size(); ++k)
        if (raw_[k].key == key) {
          // Smaller is deeper: -0.02 replaces -0.01. Point and normal change together with the
          // distance so the record describes one real contact.
          if (d < raw_[k].distance) {
            raw_[k].distance = d;
            raw_[k].point = pt.getPositionWorldOnB();
            raw_[k].normal = normal;
          }
          merged = true;
          break;
        }
      if (!merged)
        raw_.push_back(
            Touch{key, ca, cb, ca->body, cb->body, trigger, substep_, d, pt.getPositionWorldOnB(), normal});
    }
  }
}

void World::buildEvents() {
  // The pairs touching during this step, one each: from the latest sub-step
  // that saw them, its deepest point.
  std::sort(raw_.begin(), raw_.end(), [](const Touch& a, const Touch& b) {
    // Within a key the latest sub-step sorts first, then the smallest distance, so keeping the
    // first record of each run is enough.
    if (a.key != b.key) return a.key < b.key;
    if (a.substep != b.substep) return a.substep > b.substep;
    return a.distance < b.distance;
  });
  scratch_.clear();
  for (const Touch& t : raw_)
    if (scratch_.empty() || scratch_.back().key != t.key) scratch_.push_back(t);

  // Enters, stays and exits, each in pair order: a merge of two sorted lists.
  events_.clear();
  stays_.clear();
  exits_.clear();
  size_t i = 0, j = 0;
  while (i < scratch_.size() || j < touching_.size()) {
    // Example: keys 1 and 3 now against 1 and 2 before. Key 1 is in both and stays, 2 is only in
    // the old list and exits, 3 is only in the new one and enters.
    if (j == touching_.size() || (i < scratch_.size() && scratch_[i].key < touching_[j].key)) {
      events_.push_back(Event{Phase::Enter, scratch_[i++]});
    } else if (i == scratch_.size() || touching_[j].key < scratch_[i].key) {
      // An exit has no fresh contact, so it carries the record from the last step in which the
      // pair touched.
      exits_.push_back(Event{Phase::Exit, touching_[j++]});
    } else {
      stays_.push_back(Event{Phase::Stay, scratch_[i++]});
      ++j;
    }
  }
  events_.insert(events_.end(), stays_.begin(), stays_.end());
  events_.insert(events_.end(), exits_.begin(), exits_.end());
  // The current pairs become the old side of the next merge. They must remain sorted by key, or
  // the merge would report false enters and exits.
  touching_.swap(scratch_);
}

// Callbacks can lead back into this method. Such a nested call just queues its events, and the
// outer call delivers them after its own, so one event reaches both sides before the next begins.
void World::deliver(std::vector<Event>& events) {
  if (delivering_) {
    deferred_.insert(deferred_.end(), events.begin(), events.end());
    return;
  }
  delivering_ = true;
  for (size_t i = 0; i < events.size(); ++i) {
    // A copy, so the event stays valid even if a callback changes the vector.
    Event e = events[i];
    deliverSide(e, true);
    deliverSide(e, false);
  }
  // Exits of colliders that callbacks hid or destroyed.
  while (!deferred_.empty()) {
    // Taken into a local list because the callbacks below may append to deferred_ while this one
    // is being walked. The outer loop repeats until no callback adds more.
    std::vector<Event> more;
    more.swap(deferred_);
    for (const Event& e : more) {
      deliverSide(e, true);
      deliverSide(e, false);
    }
  }
  delivering_ = false;
}

// Tells one side of the pair about the other. The receivers are the components on the collider's
// own object, then those on its body's object.
void World::deliverSide(const Event& e, bool sideA) {
  ColliderImpl* self = sideA ? e.t.a : e.t.b;
  ColliderImpl* other = sideA ? e.t.b : e.t.a;
  BodyImpl* selfBody = sideA ? e.t.bodyA : e.t.bodyB;
  BodyImpl* otherBody = sideA ? e.t.bodyB : e.t.bodyA;
  Collider* sc = self->comp;
  Collider* oc = other->comp;
  Contact ct;
  ct.other = &oc->object();
  ct.otherCollider = oc;
  ct.collider = sc;
  // For triggers, the point, normal and relative velocity keep the defaults of Contact.
  if (!e.t.trigger) {
    ct.point = rfv(e.t.point);
    // The stored normal points towards a, so negating it for b makes it point from the other
    // collider towards the receiver on both sides.
    ct.normal = rfv(sideA ? e.t.normal : -e.t.normal);
    ct.relativeVelocity = rfv(velocityAt(selfBody, e.t.point) - velocityAt(otherBody, e.t.point));
  }
  Object* targets[2] = {&sc->object(), nullptr};
  // Added only when it is a different object, otherwise its components would be called twice.
  if (selfBody && &selfBody->comp->object() != targets[0]) targets[1] = &selfBody->comp->object();
  for (Object* o : targets) {
    if (!o) continue;
    // The size is read again each round, since a callback may add or remove components.
    for (size_t k = 0; k < o->components().size(); ++k) {
      // An earlier callback may have hidden or destroyed the receiver.
      if (o->destroyPending()) break;
      Component* c = o->components()[k].get();
      if (!c->isActiveAndEnabled()) continue;
      if (e.t.trigger) {
        switch (e.phase) {
          case Phase::Enter:
            c->onTriggerEnter(ct);
            break;
          case Phase::Stay:
            c->onTriggerStay(ct);
            break;
          case Phase::Exit:
            c->onTriggerExit(ct);
            break;
        }
      } else {
        switch (e.phase) {
          case Phase::Enter:
            c->onCollisionEnter(ct);
            break;
          case Phase::Stay:
            c->onCollisionStay(ct);
            break;
          case Phase::Exit:
            c->onCollisionExit(ct);
            break;
        }
      }
    }
  }
}

// Removes the collider's pairs from touching_ and returns them as exits. Once removed, they can't
// exit a second time in buildEvents, and erasing keeps the rest sorted.
std::vector<World::Event> World::takePairsOf(ColliderImpl* c) {
  std::vector<Event> exits;
  for (auto it = touching_.begin(); it != touching_.end();) {
    if (it->a == c || it->b == c) {
      exits.push_back(Event{Phase::Exit, *it});
      it = touching_.erase(it);
    } else {
      ++it;
    }
  }
  return exits;
}

// ---------------------------------------------------------------- ray casts

namespace {
// Filters in two stages: triggers are dropped per body before the narrow test, layers per collider
// once the struck child of a compound is known.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
      : ClosestRayResultCallback(from, to), mask(mask), triggers(triggers) {}
  uint32_t mask;
  bool triggers;
  ColliderImpl* hit = nullptr;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Owner* o = ownerOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return o && (triggers || !o->trigger);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Owner* o = ownerOf(r.m_collisionObject);
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderImpl* c = o ? colliderAt(*o, index) : nullptr;
    // Returning the unchanged fraction leaves the ray at its present length, so a collider behind
    // the ignored one can still be hit. Layer 3 passes a mask of 8, as 8 >> 3 is 1.
    if (!c || !((mask >> c->currentLayer()) & 1u)) return m_closestHitFraction;
    hit = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};
}  // namespace

bool World::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t mask,
                    bool triggers) {
  flush();
  if (!world_) return false;
  Vec3 dir = direction.normalized();
  // The negated comparison turns away NaN as well as zero and negative distances. On every false
  // return, hit is left untouched.
  if (dir.sqrLength() == 0 || !(maxDistance > 0)) return false;
  // Bullet needs a finite end point, so an infinite distance becomes 100000 units.
  float reach = std::isfinite(maxDistance) ? maxDistance : 1e5f;
  btVector3 from = bt(origin), to = bt(origin + dir * reach);
  RayCallback cb(from, to, mask, triggers);
  world_->rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.hit) return false;
  hit.collider = cb.hit->comp;
  hit.object = &cb.hit->comp->object();
  hit.rigidbody = cb.hit->body ? cb.hit->body->comp : nullptr;
  hit.point = rfv(cb.m_hitPointWorld);
  hit.normal = rfv(cb.m_hitNormalWorld.normalized());
  // The fraction runs along the cast segment: 0.25 of a reach of 20 is a distance of 5.
  hit.distance = cb.m_closestHitFraction * reach;
  return true;
}

}  // namespace rf::physics_impl
