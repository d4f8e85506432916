// Objects and components: hierarchy, placement, component bookkeeping.
#include "engine/core/object.h"

#include <algorithm>
#include <atomic>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace rf {
namespace {
// Atomic, so objects constructed on different threads still get distinct ids.
std::atomic<uint64_t> gNextId{1};
// One clock for all objects, because placementVersion() is the highest version along the parent
// chain. With separate counters, a child going from 3 to 4 under a parent at 5 would still read 5,
// and the change would go unseen.
uint64_t gPlacementClock = 1;  // main thread only
// Shared by objects and components; a higher number means placed or added later.
uint64_t gOrderClock = 0;      // main thread only
Object::PlacementWatcher gWatcher = nullptr;
}  // namespace

// ---------------- Component ----------------

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  // Set before the engine is told, so that both calls see the new state.
  enabled_ = on;
  Engine& e = Engine::get();
  e.hookRefresh(this);
  e.componentEnabledChanged(this);
}

const std::string& Component::typeName() const {
  // The function returns a reference, so the empty name must outlive the call.
  static const std::string none;
  const ComponentType* t = Registry::of(*this);
  return t ? t->name : none;
}

// ---------------- Object ----------------

Object::Object(std::string n) : name(std::move(n)), id_(gNextId++) {}

Object::~Object() {
  // Components first, while the object is still whole.
  components_.clear();
}

Object* Object::child(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[index];
}

// A root reports 0 wherever it stands among the roots.
int Object::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// Matches one level of direct children per path part, so a plain name does not search deeper.
// Empty parts and "." are skipped, and an empty path returns this object. The first match is
// final: with two children "A", only the first is searched for "A/B".
Object* Object::findChild(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const Object* next = nullptr;
    for (Object* c : cur->children_)
      if (c->name == part && !c->destroyPending_) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Object*>(cur);
}

Object* Object::findDescendant(std::string_view n) const {
  for (Object* c : children_) {
    // Skips the whole subtree of an object awaiting destruction, not just the object.
    if (c->destroyPending_) continue;
    if (c->name == n) return c;
    if (Object* d = c->findDescendant(n)) return d;
  }
  return nullptr;
}

bool Object::isChildOf(const Object* ancestor) const {
  for (const Object* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void Object::setParent(Object* p, bool keepWorld) {
  // Moving an object below itself or its own descendant would close a loop, and the walks up the
  // parents would never end.
  if (p == parent_ || p == this || (p && p->isChildOf(this))) return;
  // World values are read before relinking; afterwards they would be worked out through the new
  // parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  bool wasActive = activeInHierarchy();
  Engine& e = Engine::get();
  // The watch counts of this whole subtree move from the old ancestors to the new ones, so the
  // subtraction must run while parent_ is still the old parent.
  const int watched = static_cast<int>(watchedBelow_);
  if (watched && parent_) parent_->addWatchedBelow(-watched);
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
  } else if (registered_) {
    auto& r = persistent_ ? e.keptRoots_ : e.sceneRoots_;
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
  }
  parent_ = p;
  if (watched && p) p->addWatchedBelow(watched);
  if (p) {
    p->children_.push_back(this);
    // Only roots can be kept across scenes. The mark is lost here, and a later detach puts the
    // object among the scene roots.
    persistent_ = false;
  } else if (registered_) {
    e.sceneRoots_.push_back(this);
  }
  placeLast();
  refreshActive();
  if (registered_) e.hookReorder(this);
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = p ? p->lossyScale() : Vec3::one();
    // Divides out the new parent's scale: world scale 6 under a parent of 2 becomes local 3. Where
    // the parent's scale is zero, the world value is used as it is.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                   ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  // Needed even after the setters above: localScale_ was written directly, and without keepWorld
  // nothing has yet marked the new placement.
  markDirty();
  if (registered_) e.activationChanged(this, wasActive);
}

void Object::refreshActive() {
  const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  // Descendants depend on this object only through this flag, so if it is unchanged the walk can
  // stop.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (registered_) {
    Engine& e = Engine::get();
    for (auto& c : components_) e.hookRefresh(c.get());
  }
  for (Object* ch : children_) ch->refreshActive();
}

void Object::placeLast() {
  order_ = ++gOrderClock;
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  // Kept because refreshActive() overwrites the flag and the engine is given the earlier state.
  bool was = activeInHierarchy_;
  activeSelf_ = active;
  refreshActive();
  if (registered_) Engine::get().activationChanged(this, was);
}

void Object::markDirty() {
  // Stamped even if the world is already dirty, so repeated writes still raise placementVersion().
  // Watchers are told after the invalidation, so what they read is the new placement.
  version_ = ++gPlacementClock;
  invalidateWorld();
  if (watchedBelow_) tellWatchers();
}

void Object::setPlacementWatcher(PlacementWatcher watcher) {
  gWatcher = watcher;
}

void Object::watchPlacement(bool on) {
  // A surplus false is ignored, which keeps the unsigned counts from wrapping below zero.
  if (!on && watches_ == 0) return;
  watches_ += on ? 1 : -1;
  addWatchedBelow(on ? 1 : -1);
}

void Object::addWatchedBelow(int delta) {
  for (Object* o = this; o; o = o->parent_)
    o->watchedBelow_ = static_cast<uint32_t>(int(o->watchedBelow_) + delta);
}

void Object::tellWatchers() {
  if (watches_ && gWatcher) gWatcher(*this);
  for (Object* ch : children_)
    if (ch->watchedBelow_) ch->tellWatchers();
}

void Object::invalidateWorld() const {
  // A clean object has clean ancestors, so a dirty one has dirty
  // descendants: the walk stops there.
  if (worldDirty_) return;
  worldDirty_ = true;
  for (const Object* ch : children_) ch->invalidateWorld();
}

void Object::updateWorld() const {
  // The same expressions as composing through the parents each time, so
  // cached and uncached placements are bit for bit the same.
  Mat4 m = Mat4::trs(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // Cleans the ancestors first, keeping the rule invalidateWorld() relies on: a clean object has
    // no dirty ancestor.
    if (parent_->worldDirty_) parent_->updateWorld();
    world_ = parent_->world_ * m;
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    // Multiplied axis by axis, ignoring rotation: under a parent scaled (2, 1, 1), a child turned
    // 90 degrees about z still reports (2, 1, 1).
    worldScale_ = scale(parent_->worldScale_, localScale_);
    worldPosition_ = parent_->world_.transformPoint(localPosition_);
    worldVersion_ = std::max(parent_->worldVersion_, version_);
  } else {
    world_ = m;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
    worldPosition_ = localPosition_;
    worldVersion_ = version_;
  }
  worldDirty_ = false;
}

void Object::setDrawnOffset(const Mat4& worldOffset) {
  drawnOffset_ = worldOffset;
  hasDrawnOffset_ = true;
}

Mat4 Object::drawnOffsetAt(int depth) const {
  for (const Object* o = this; o; o = o->parent_) {
    if (o->hasDrawnOffset_) return o->drawnOffset_;
    const Object* with = o->drawnWith.get();
    // The depth limit ends the recursion when objects name each other in drawnWith. The result is
    // the target's shift alone: at x = 10 but drawn at 10.2, it gives a translation of 0.2.
    if (with && depth < 4)
      return Mat4::translation(with->drawnOffsetAt(depth + 1).transformPoint(with->position()) -
                               with->position());
  }
  return Mat4::identity();
}

uint64_t Object::dirtyPlacementVersion() const {
  // Up from a dirty object the walk stops at the first clean ancestor, whose
  // cache holds the highest version of its own chain.
  uint64_t v = 0;
  for (const Object* o = this; o; o = o->parent_) {
    if (!o->worldDirty_) return std::max(v, o->worldVersion_);
    v = std::max(v, o->version_);
  }
  return v;
}

void Object::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  markDirty();
}
void Object::setLocalRotation(Quat q) {
  // Kept at unit length because inverse() is valid only for unit quaternions.
  localRotation_ = q.normalized();
  markDirty();
}
void Object::setLocalScale(Vec3 s) {
  localScale_ = s;
  markDirty();
}

Vec3 Object::dirtyPosition() const {
  // Caches the parent's world but leaves this object dirty, using the same expression as
  // updateWorld().
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Object::setPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  markDirty();
}

void Object::setRotation(Quat q) {
  // World rotation is parent * local, so the local one is the parent's inverse * world.
  localRotation_ = (parent_ ? parent_->rotation().inverse() * q.normalized() : q.normalized()).normalized();
  markDirty();
}

void Object::setPositionAndRotation(Vec3 p, Quat q) {
  // Each call marks the object dirty, so a watcher is called twice, first with the old rotation.
  setPosition(p);
  setRotation(q);
}

Vec3 Object::inverseTransformPoint(Vec3 p) const {
  // Undo translation, rotation and scale separately, from the root down:
  // exact for the uniform and axis-aligned scales the game uses and cheaper
  // than a full inverse.
  Vec3 local = parent_ ? parent_->inverseTransformPoint(p) : p;
  local = localRotation_.inverse() * (local - localPosition_);
  const Vec3 s = localScale_;
  // An axis scaled to zero cannot be undone and gives 0 instead of a division by zero.
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Object::translate(Vec3 d, Space space) {
  // The step is turned into world axes but not scaled, so its length stays in world units.
  if (space == Space::Self) d = rotation() * d;
  setPosition(position() + d);
}

void Object::rotate(Vec3 e, Space space) {
  Quat q = Quat::euler(e);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self)
    setLocalRotation(localRotation_ * q);
  else
    setRotation(q * rotation());
}

void Object::rotate(Vec3 axis, float degrees, Space space) {
  Quat q = Quat::angleAxis(degrees, axis);
  if (space == Space::Self)
    setLocalRotation(localRotation_ * q);
  else
    setRotation(q * rotation());
}

void Object::lookAt(Vec3 target, Vec3 up) {
  // A target at the object's own position gives no direction, and the world rotation becomes the
  // identity.
  setRotation(Quat::lookRotation(target - position(), up));
}

Component* Object::getByTypeName(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyPending_ && c->typeName() == typeName) return c.get();
  return nullptr;
}

void Object::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  raw->order_ = ++gOrderClock;
  // Hook bits are merged only here, so setHooks() must come before attach(), as add() does.
  componentHooks_ |= raw->hooks_;
  components_.push_back(std::move(c));
  if (registered_) Engine::get().componentAdded(raw);
}

void Object::removeComponent(Component* c) {
  Engine::get().destroy(c);
}

void Object::keepAcrossScenes() {
  if (parent_ || persistent_) return;
  persistent_ = true;
  if (registered_) {
    auto& e = Engine::get();
    auto& s = e.sceneRoots_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    e.keptRoots_.push_back(this);
    // Takes a new order number to match its place at the end of the kept list.
    placeLast();
    e.hookReorder(this);
  }
}

}  // namespace rf
