// The frame loop, object list, scenes, delayed calls and routines.
#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace rf {
namespace {
constexpr double kEpsilon = 1e-9;  // absorbs rounding in accumulated frame times
// Longest real time one frame may account for. A two-second hitch moves the clocks by 0.25 s only,
// which bounds the number of fixed steps that frame() has to run to catch up.
constexpr double kMaxFrame = 0.25;
}  // namespace

Engine& Engine::get() {
  static Engine e;
  return e;
}

// ---------------- objects ----------------

Object* Engine::create(std::string name, Object* parent) {
  // The parent link and the active state are settled before activate(), so hooks that run from it
  // see the object in its final place. While activation is suspended the object is only built, and
  // resumeActivation() wakes it later.
  auto o = std::make_unique<Object>(std::move(name));
  Object* raw = o.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
    raw->refreshActive();
  }
  registerObject(std::move(o));
  if (!parent) sceneRoots_.push_back(raw);
  raw->placeLast();
  if (suspended_ == 0 && raw->activeInHierarchy()) activate(raw);
  return raw;
}

// The engine owns each object through this map. It is keyed by address, so processDestroys() can
// ask whether a pointer is still alive without reading through it.
void Engine::registerObject(std::unique_ptr<Object> o) {
  o->registered_ = true;
  const Object* key = o.get();
  objects_.emplace(key, std::move(o));
}

void Engine::registerTree(Object* o) {
  o->registered_ = true;
  for (Object* c : o->children_) registerTree(c);
}

Object* Engine::adopt(std::unique_ptr<Object> root, Object* parent) {
  Object* raw = root.get();
  // Children of an unregistered tree are owned by raw pointers; hand them to
  // the object list one by one.
  std::vector<Object*> all;
  // Collects parents before children, so all[0] is the root, which its unique_ptr already owns.
  // The registration loop therefore starts at 1: wrapping the root a second time would give it two
  // owners and free it twice.
  std::function<void(Object*)> collect = [&](Object* o) {
    all.push_back(o);
    for (Object* c : o->children_) collect(c);
  };
  collect(raw);
  registerObject(std::move(root));
  for (size_t i = 1; i < all.size(); ++i) registerObject(std::unique_ptr<Object>(all[i]));
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
    // The count of the adopted tree is added to its new ancestors; destroyNow() subtracts the same
    // count when the tree goes, so the two must stay in step.
    if (raw->watchedBelow_) parent->addWatchedBelow(static_cast<int>(raw->watchedBelow_));
    raw->invalidateWorld();
    raw->refreshActive();
  } else {
    sceneRoots_.push_back(raw);
  }
  raw->placeLast();
  if (suspended_ == 0 && raw->activeInHierarchy()) activate(raw);
  return raw;
}

// Marks the whole subtree at once but queues only its root, because destroyNow() takes the
// descendants along. A second call, or a call on a child of a marked tree, returns early. The
// memory stays valid until processDestroys(), so an object may ask for its own destruction from
// one of its hooks.
void Engine::destroy(Object* o) {
  if (!o || o->destroyPending_ || !o->registered_) return;
  std::function<void(Object*)> mark = [&](Object* x) {
    x->destroyPending_ = true;
    for (auto& c : x->components_) hookRefresh(c.get());
    for (Object* c : x->children_) mark(c);
  };
  mark(o);
  pendingDestroy_.push_back(o);
}

void Engine::destroy(Component* c) {
  if (!c || c->destroyPending_) return;
  c->destroyPending_ = true;
  hookRefresh(c);
  pendingComponentDestroy_.push_back(c);
}

// Visits scene roots, then kept roots, parents before children, and leaves out subtrees marked for
// destruction. The index loops let fn append children or roots while the walk is under way; those
// appended to a list still being walked are visited too.
void Engine::forEachObject(const std::function<void(Object*)>& fn) const {
  std::function<void(Object*)> walk = [&](Object* o) {
    if (o->destroyPending_) return;
    fn(o);
    for (size_t i = 0; i < o->children_.size(); ++i) walk(o->children_[i]);
  };
  for (size_t i = 0; i < sceneRoots_.size(); ++i) walk(sceneRoots_[i]);
  for (size_t i = 0; i < keptRoots_.size(); ++i) walk(keptRoots_[i]);
}

std::vector<Object*> Engine::roots() const {
  std::vector<Object*> r = sceneRoots_;
  r.insert(r.end(), keptRoots_.begin(), keptRoots_.end());
  return r;
}

namespace {
// Depth-first, parent before children, first match wins. With shownOnly an inactive object hides
// its whole subtree, so a match has no inactive ancestor even though only activeSelf is tested at
// each level.
Object* searchTree(Object* o, const std::function<bool(Object*)>& pred, bool shownOnly) {
  if (o->destroyPending() || (shownOnly && !o->activeSelf())) return nullptr;
  if (pred(o)) return o;
  for (Object* c : o->children())
    if (Object* f = searchTree(c, pred, shownOnly)) return f;
  return nullptr;
}
}  // namespace

Object* Engine::find(std::string_view name) const {
  auto pred = [&](Object* o) { return o->name == name; };
  for (auto* list : {&sceneRoots_, &keptRoots_})
    for (Object* r : *list)
      if (Object* f = searchTree(r, pred, true)) return f;
  return nullptr;
}

// Same order as find(), but inactive objects count as well. Objects marked for destruction are
// left out by both.
Object* Engine::findAny(std::string_view name) const {
  auto pred = [&](Object* o) { return o->name == name; };
  for (auto* list : {&sceneRoots_, &keptRoots_})
    for (Object* r : *list)
      if (Object* f = searchTree(r, pred, false)) return f;
  return nullptr;
}

Object* Engine::findWithTag(std::string_view tag) const {
  auto pred = [&](Object* o) { return o->tag == tag; };
  for (auto* list : {&sceneRoots_, &keptRoots_})
    for (Object* r : *list)
      if (Object* f = searchTree(r, pred, true)) return f;
  return nullptr;
}

std::vector<Object*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  // forEachObject() also walks inactive objects, hence the explicit test of the effective state
  // here.
  forEachObject([&](Object* o) {
    if (o->tag == tag && o->activeInHierarchy()) out.push_back(o);
  });
  return out;
}

// ---------------- activation ----------------

void Engine::activationChanged(Object* o, bool wasActive) {
  // wasActive is the effective state before the change. Switching an object on under an inactive
  // parent leaves that state false, so no hook runs. During a suspension nothing is called, and
  // resumeActivation() catches up.
  if (suspended_ > 0) return;
  bool now = o->activeInHierarchy();
  if (now == wasActive) return;
  if (now)
    activate(o);
  else
    deactivate(o);
}

// Brings a component as far as its state allows: awake() once in its life, then onEnable(), then a
// place in the start queue. Calling it again is harmless, because awoken_ and enabledCalled_ are
// set before the hooks run, so even a hook that leads back here does not repeat them.
void Engine::wake(Component* c) {
  Object* o = c->object_;
  if (c->destroyPending_ || !o->activeInHierarchy()) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->awake();
    // awake() may have destroyed the component or hidden its object, in which case onEnable() must
    // not follow.
    if (c->destroyPending_ || !o->activeInHierarchy()) return;
  }
  if (c->enabled_ && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    c->onEnable();
    // Queued through a Ref, so that a component destroyed before its start reads as null in
    // runStarts() instead of leaving a dangling pointer.
    if (!c->started_) pendingStart_.push_back(Ref<Component>(c));
  }
}

void Engine::activate(Object* o) {
  if (o->destroyPending_ || !o->activeInHierarchy()) return;
  // Components may be added by hooks; index loop keeps that safe.
  for (size_t i = 0; i < o->components_.size(); ++i) wake(o->components_[i].get());
  for (size_t i = 0; i < o->children_.size(); ++i)
    if (o->children_[i]->activeSelf_) activate(o->children_[i]);
}

// Counterpart of activate(). Routines are stopped for good and do not resume when the object is
// shown again. The enabledCalled_ test pairs each onDisable() with an earlier onEnable(), so a
// component that was disabled all along hears nothing.
void Engine::deactivate(Object* o) {
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    stopRoutinesOf(c);
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->onDisable();
    }
  }
  for (size_t i = 0; i < o->children_.size(); ++i)
    if (o->children_[i]->activeSelf_) deactivate(o->children_[i]);
}

void Engine::componentAdded(Component* c) {
  if (suspended_ == 0 && c->object_->activeInHierarchy()) wake(c);
}

// Disabling a single component calls onDisable() but leaves its routines running; only hiding or
// destroying the object, or destroying the component, stops them from the engine's side.
void Engine::componentEnabledChanged(Component* c) {
  if (suspended_ > 0 || !c->object_->registered_ || !c->object_->activeInHierarchy()) return;
  if (c->enabled_) {
    wake(c);
  } else if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->onDisable();
  }
}

void Engine::resumeActivation() {
  // Suspensions nest: with a count of 2 the first call only lowers it to 1, and the second one
  // wakes the objects. A call without a matching suspension does nothing.
  if (suspended_ == 0 || --suspended_ > 0) return;
  // Show what was built meanwhile, in hierarchy order; activation is
  // idempotent for objects that were already awake.
  for (Object* r : roots())
    if (r->activeSelf_) activate(r);
}

void Engine::runStarts() {
  // A start() may create components that queue their own start, so the loop runs until the queue
  // stays empty. Moving each batch out first keeps the iteration valid while wake() appends to
  // pendingStart_.
  while (!pendingStart_.empty()) {
    auto batch = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& r : batch) {
      Component* c = r.get();
      // Not shown any more: it is queued again when it is next enabled.
      if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
      // Set before hookRefresh(), because hookEligible() requires it. This is also what keeps a
      // component from being updated before it has started.
      c->started_ = true;
      hookRefresh(c);
      c->start();
    }
  }
}

// ---------------- hook lists ----------------

namespace {
// Indexed by the kList constants below; the position of a bit here is the position of its list in
// hookLists_, so both must change together.
constexpr uint8_t kListHook[] = {hooks::Fixed, hooks::Update, hooks::Late};
constexpr int kListFixed = 0, kListUpdate = 1, kListLate = 2;
}  // namespace

// Strict order of the hook lists: a depth-first walk of the hierarchy, an object before its
// descendants, siblings and components of one object by order_, kept roots after scene roots.
// hookApply() relies on it for its binary search and merge.
bool Engine::hierarchyBefore(const Component* a, const Component* b) {
  const Object* oa = a->object_;
  const Object* ob = b->object_;
  if (oa == ob) return a->order_ < b->order_;
  // The two chains from the root; the first place where they part decides.
  const Object* ca[64];
  const Object* cb[64];
  int na = 0, nb = 0;
  for (const Object* o = oa; o && na < 64; o = o->parent_) ca[na++] = o;
  for (const Object* o = ob; o && nb < 64; o = o->parent_) cb[nb++] = o;
  const Object* ra = ca[na - 1];
  const Object* rb = cb[nb - 1];
  if (ra != rb) {
    if (ra->persistent_ != rb->persistent_) return rb->persistent_;
    return ra->order_ < rb->order_;
  }
  // Walks both chains down from the shared root. For Root/A/X against Root/B the chains are {X, A,
  // Root} and {B, Root}, so i = 2 and j = 1; A and B differ, the loop stops at once, and the order
  // of A and B decides.
  int i = na - 1, j = nb - 1;
  while (i > 0 && j > 0 && ca[i - 1] == cb[j - 1]) --i, --j;
  // ca[i] == cb[j] is the deepest common object.
  if (i == 0) return true;   // a's object is b's object's ancestor
  if (j == 0) return false;  // and the other way round
  return ca[i - 1]->order_ < cb[j - 1]->order_;
}

bool Engine::hookEligible(const Component* c) const {
  const Object* o = c->object_;
  return c->started_ && c->enabled_ && !c->destroyPending_ && o->registered_ && !o->destroyPending_ &&
         o->activeInHierarchy_;
}

// Only notes that a component's place in the lists may have changed; hookApply() does the work
// when the next phase begins. A component that is neither listed, queued nor eligible has nothing
// to change, and queued_ keeps it from entering the queue twice.
void Engine::hookRefresh(Component* c, bool reorder) {
  if (!(c->hooks_ & hooks::Phases)) return;
  if (!c->listed_ && !c->queued_ && !hookEligible(c)) return;
  if (reorder) c->reorder_ = true;
  if (!c->queued_) {
    c->queued_ = true;
    hookQueue_.push_back(c);
  }
}

// After a move in the hierarchy the sort position of every component below o may differ, so each
// is marked to be taken out and inserted afresh even if its eligibility is unchanged.
void Engine::hookReorder(Object* o) {
  for (auto& c : o->components_) hookRefresh(c.get(), true);
  for (Object* ch : o->children_) hookReorder(ch);
}

void Engine::hookApply() {
  if (hookQueue_.empty()) return;
  std::vector<Component*> queue;
  queue.swap(hookQueue_);
  std::vector<Component*> joining[kLists];
  bool leaving[kLists] = {};
  for (Component* c : queue) {
    c->queued_ = false;
    const uint8_t want = hookEligible(c) ? (c->hooks_ & hooks::Phases) : 0;
    const uint8_t moved = c->reorder_ ? c->listed_ : 0;
    c->reorder_ = false;
    // Bits to take out: those no longer wanted, plus all listed ones after a move. Listed for
    // Update and now wanting Update and Late, a component drops nothing and joins Late only.
    // Listed for Update and moved, it drops Update and joins it again below.
    c->drop_ = (c->listed_ & ~want) | moved;
    for (int l = 0; l < kLists; ++l) {
      const uint8_t bit = kListHook[l];
      if (c->drop_ & bit) leaving[l] = true;
      if ((want & bit) && (!(c->listed_ & bit) || (moved & bit))) joining[l].push_back(c);
    }
    c->listed_ = want;
  }
  for (int l = 0; l < kLists; ++l) {
    auto& list = hookLists_[l];
    const uint8_t bit = kListHook[l];
    // Leaving comes before joining: a moved component would otherwise be in the list twice, and
    // its old entry would break the sorted order that the insertion depends on.
    if (leaving[l])
      list.erase(
          std::remove_if(list.begin(), list.end(), [bit](Component* c) { return (c->drop_ & bit) != 0; }),
          list.end());
    auto& in = joining[l];
    if (in.empty()) continue;
    std::sort(in.begin(), in.end(), hierarchyBefore);
    // A few newcomers are placed one by one by binary search; a larger group is appended in sorted
    // order and merged in one pass, instead of shifting the tail once per component.
    if (in.size() <= 4) {
      for (Component* c : in) list.insert(std::upper_bound(list.begin(), list.end(), c, hierarchyBefore), c);
    } else {
      const auto mid = static_cast<std::ptrdiff_t>(list.size());
      list.insert(list.end(), in.begin(), in.end());
      std::inplace_merge(list.begin(), list.begin() + mid, list.end(), hierarchyBefore);
    }
  }
  // Cleared only after all lists are done, since the removal predicate reads drop_ for each of
  // them. A leftover bit would throw the component out at some later pass.
  for (Component* c : queue) c->drop_ = 0;
}

// Compares addresses and never reads the components. During a phase the entries become null
// instead of being erased, so the indices of the running loop in runPhase() stay put and it skips
// them.
void Engine::hookForgetDead() {
  if (hookDead_.empty()) return;
  std::sort(hookDead_.begin(), hookDead_.end());
  auto dead = [this](Component* c) { return std::binary_search(hookDead_.begin(), hookDead_.end(), c); };
  for (auto& list : hookLists_) {
    if (iterating_)
      std::replace_if(list.begin(), list.end(), dead, nullptr);
    else
      list.erase(std::remove_if(list.begin(), list.end(), dead), list.end());
  }
  hookQueue_.erase(std::remove_if(hookQueue_.begin(), hookQueue_.end(), dead), hookQueue_.end());
  hookDead_.clear();
}

// Queued list changes are applied first, and the count is taken before the first call. Each
// component is tested again just before its turn, because an earlier one may have disabled or
// destroyed it. Only the outermost phase clears iterating_.
template <class Fn>
void Engine::runPhase(int l, Fn call) {
  hookApply();
  const auto& list = hookLists_[l];
  const bool outer = !iterating_;
  iterating_ = true;
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    Component* c = list[i];
    if (c && c->isActiveAndEnabled()) call(c);
  }
  if (outer) iterating_ = false;
}

size_t Engine::hookListSize(uint8_t hook) const {
  for (int l = 0; l < kLists; ++l)
    if (kListHook[l] == hook) return hookLists_[l].size();
  return 0;
}

float Engine::stepAlpha() const {
  // Share of a fixed step still waiting in the accumulator: with a quarter of a step left over it
  // gives 0.25.
  return static_cast<float>(std::clamp(accumulator_ / Time::kFixedStep, 0.0, 1.0));
}

// ---------------- delayed calls ----------------

void Component::invokeNamed(std::string_view method, float seconds) {
  // The due time is on the scaled clock, so a delayed call does not come closer while the time
  // scale is 0. A negative delay counts as zero, and the sequence number settles the order of
  // calls due at the same moment.
  Engine& e = Engine::get();
  e.invokes_.push_back(
      {Ref<Component>(this), std::string(method), e.time_ + std::max(0.0f, seconds), e.invokeSeq_++});
}

void Component::cancelInvokeNamed(std::string_view method) {
  auto& v = Engine::get().invokes_;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const Engine::InvokeRec& r) {
                           // An empty method name matches every delayed call of this component.
                           return r.target.get() == this && (method.empty() || r.method == method);
                         }),
          v.end());
}

bool Component::isInvokingNamed(std::string_view method) const {
  for (auto& r : Engine::get().invokes_)
    if (r.target.get() == this && (method.empty() || r.method == method)) return true;
  return false;
}

// Due calls are moved out before any of them runs, so a called method can schedule or cancel
// freely without disturbing this loop. A call it schedules, even with no delay, waits for the next
// pass.
void Engine::runInvokes() {
  uint64_t limit = invokeSeq_;
  std::vector<InvokeRec>& due = dueInvokes_;  // kept: its storage is reused
  due.clear();
  for (auto it = invokes_.begin(); it != invokes_.end();) {
    if (!it->target) {
      it = invokes_.erase(it);
    } else if (it->seq < limit && it->due <= time_ + kEpsilon) {
      due.push_back(std::move(*it));
      it = invokes_.erase(it);
    } else {
      ++it;
    }
  }
  // Scheduling numbers are unique, so the order is total without a stable
  // sort (whose buffer would be an allocation).
  std::sort(due.begin(), due.end(), [](const InvokeRec& a, const InvokeRec& b) {
    // Earliest due first, then in order of scheduling: (due 1.0, seq 7), (1.0, 5) and (0.9, 9) run
    // as 9, 5, 7.
    return a.due < b.due || (a.due == b.due && a.seq < b.seq);
  });
  for (auto& r : due) {
    Component* c = r.target.get();
    // An earlier call of the same batch may have destroyed this target.
    if (!c || c->destroyPending_) continue;
    std::string error;
    if (!Registry::call(*c, r.method, {}, error))
      log::error("delayed call " + c->typeName() + "." + r.method + " failed: " + error);
  }
  due.clear();
}

// ---------------- routines ----------------

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  // Awaiting only records the condition in the promise and suspends; runRoutines() checks it each
  // frame. The deadline counts from the clock at the moment of the wait.
  wait = Wait::Scaled;
  until = Engine::get().time_ + w.seconds;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitRealSeconds w) {
  // Measured on the unscaled clock, so this wait still ends while the time scale is 0.
  wait = Wait::Real;
  until = Engine::get().unscaledTime_ + w.seconds;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = Wait::Frame;
  // A routine that waits during frame 10 resumes in frame 11, as the check asks for a frame count
  // strictly above this one.
  afterFrame = Engine::get().frameCount_;
  return {};
}

int Component::startRoutine(Routine routine) {
  return Engine::get().addRoutine(this, std::move(routine));
}

int Engine::addRoutine(Component* c, Routine r) {
  // From here on the engine owns the coroutine and must destroy its handle on each path. A result
  // of 0 means that nothing was kept: the routine was empty or already finished, or its component
  // is going away or not shown.
  auto h = r.release();
  if (!h) return 0;
  if (h.done() || c->destroyPending_ || !c->object_->activeInHierarchy()) {
    h.destroy();
    return 0;
  }
  int id = nextRoutineId_++;
  routines_.push_back({id, c, Ref<Component>(c), h});
  return id;
}

void Component::stopRoutine(int id) {
  Engine::get().removeRoutine(id);
}

void Component::stopAllRoutines() {
  Engine::get().stopRoutinesOf(this);
}

void Engine::removeRoutine(int id) {
  for (auto it = routines_.begin(); it != routines_.end(); ++it) {
    if (it->id != id) continue;
    if (it->running) {
      it->cancelled = true;  // destroyed once its current step returns
    } else {
      it->handle.destroy();
      routines_.erase(it);
    }
    return;
  }
}

void Engine::stopRoutinesOf(Component* c) {
  for (auto it = routines_.begin(); it != routines_.end();) {
    if (it->owner != c) {
      // A routine may hide or destroy its own component while it executes. Destroying the
      // coroutine at that point would pull its frame from under it, so it is only flagged, and
      // runRoutines() destroys it after the step.
      ++it;
    } else if (it->running) {
      it->cancelled = true;
      ++it;
    } else {
      it->handle.destroy();
      it = routines_.erase(it);
    }
  }
}

void Engine::runRoutines() {
  // The routines as they stood when the phase began (a routine started by
  // one waits for the next frame); the list is kept to reuse its storage.
  std::vector<int>& ids = routineIds_;
  ids.clear();
  for (auto& r : routines_) ids.push_back(r.id);
  // Works by id because a resumed routine may start or stop others, which changes routines_ and
  // invalidates iterators. An id that is no longer found was stopped earlier in this pass.
  for (int id : ids) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [&](auto& r) { return r.id == id; });
    if (it == routines_.end()) continue;
    auto& p = it->handle.promise();
    bool dueNow = false;
    switch (p.wait) {
      case Routine::Wait::Scaled:
        dueNow = p.until <= time_ + kEpsilon;
        break;
      case Routine::Wait::Real:
        dueNow = p.until <= unscaledTime_ + kEpsilon;
        break;
      case Routine::Wait::Frame:
        dueNow = frameCount_ > p.afterFrame;
        break;
      case Routine::Wait::None:
        dueNow = true;
        break;
    }
    if (!dueNow) continue;
    it->running = true;
    auto h = it->handle;
    h.resume();
    // The search must be repeated, as the step may have moved the entry. Stopping a routine leaves
    // a running entry in place, so it is still there to be found.
    it = std::find_if(routines_.begin(), routines_.end(), [&](auto& r) { return r.id == id; });
    it->running = false;
    if (it->cancelled || h.done()) {
      h.destroy();
      routines_.erase(it);
    }
  }
}

// ---------------- destruction ----------------

void Engine::destroyComponentNow(Component* c) {
  stopRoutinesOf(c);
  // onDisable() goes only to a component that had onEnable(), and onDestroy() only to one that had
  // awake(); a component never shown goes silently.
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->onDisable();
  }
  if (c->awoken_) c->onDestroy();
  if (c->listed_ || c->queued_) hookDead_.push_back(c);
  c->listed_ = 0;
  c->queued_ = false;
  c->kill();
}

// Each recursive call removes its object from the children_ of its parent, which is what ends the
// loop below.
void Engine::destroyNow(Object* o) {
  // Children first, so each sees its parent while it goes.
  while (!o->children_.empty()) destroyNow(o->children_.back());
  for (auto& c : o->components_) destroyComponentNow(c.get());
  if (o->parent_) {
    if (o->watchedBelow_) o->parent_->addWatchedBelow(-static_cast<int>(o->watchedBelow_));
    auto& s = o->parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), o), s.end());
  } else {
    for (auto* list : {&sceneRoots_, &keptRoots_})
      list->erase(std::remove(list->begin(), list->end(), o), list->end());
  }
  o->kill();
  objects_.erase(o);
}

void Engine::processDestroys() {
  // onDisable() and onDestroy() may ask for more destruction, so the queues are moved out and the
  // loop repeats until both stay empty. Components go before objects, while c->object_ still
  // points to a living object.
  while (!pendingComponentDestroy_.empty() || !pendingDestroy_.empty()) {
    auto comps = std::move(pendingComponentDestroy_);
    pendingComponentDestroy_.clear();
    for (Component* c : comps) {
      Object* o = c->object_;
      if (o->destroyPending_) continue;  // goes with its object
      destroyComponentNow(c);
      hookForgetDead();  // before the component goes
      auto& v = o->components_;
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; }), v.end());
      // Rebuilt from the remaining components instead of clearing the removed one's bits, since
      // another component may use the same hook.
      o->componentHooks_ = 0;
      for (auto& p : v) o->componentHooks_ |= p->hooks_;
    }
    auto objs = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (Object* o : objs) {
      // Skip objects already gone with an ancestor destroyed earlier in the list.
      bool present = objects_.count(o) > 0;
      if (!present) continue;
      destroyNow(o);
    }
  }
  hookForgetDead();
}

// ---------------- scenes ----------------

void Engine::registerScene(int buildIndex, std::string name, SceneBuilder build) {
  for (auto& s : scenes_)
    if (s.index == buildIndex) {
      // The build index is the key: registering it again replaces the name and builder in place.
      s.name = std::move(name);
      s.build = std::move(build);
      return;
    }
  scenes_.push_back({buildIndex, std::move(name), std::move(build)});
}

bool Engine::hasScene(std::string_view name) const {
  for (auto& s : scenes_)
    if (s.name == name) return true;
  return false;
}

bool Engine::hasScene(int buildIndex) const {
  for (auto& s : scenes_)
    if (s.index == buildIndex) return true;
  return false;
}

bool Engine::loadScene(std::string_view name) {
  for (auto& s : scenes_)
    if (s.name == name) {
      // Only a request: frame() carries it out at its very end. The last valid request in a frame
      // wins, and an unknown name leaves an earlier request standing.
      pendingScene_ = s.index;
      return true;
    }
  log::error("scene \"" + std::string(name) + "\" is not in the scene table");
  return false;
}

bool Engine::loadScene(int buildIndex) {
  if (!hasScene(buildIndex)) {
    log::error("scene with build index " + std::to_string(buildIndex) + " is not in the scene table");
    return false;
  }
  pendingScene_ = buildIndex;
  return true;
}

void Engine::loadSceneNow(std::string_view name) {
  if (loadScene(name)) {
    int index = pendingScene_;
    // Withdraws the request that loadScene() has just made; otherwise frame() would load the same
    // scene a second time.
    pendingScene_ = -1;
    doSceneLoad(index);
  }
}

void Engine::loadSceneNow(int buildIndex) {
  if (loadScene(buildIndex)) {
    pendingScene_ = -1;
    doSceneLoad(buildIndex);
  }
}

int Engine::onSceneLoaded(std::function<void(const std::string&, int)> fn) {
  int id = nextCallbackId_++;
  sceneLoaded_.emplace_back(id, std::move(fn));
  return id;
}

void Engine::removeSceneLoaded(int id) {
  sceneLoaded_.erase(
      std::remove_if(sceneLoaded_.begin(), sceneLoaded_.end(), [&](auto& p) { return p.first == id; }),
      sceneLoaded_.end());
}

void Engine::doSceneLoad(int index) {
  const SceneEntry* entry = nullptr;
  for (auto& s : scenes_)
    if (s.index == index) entry = &s;
  if (!entry) return;
  // The old scene goes first, whole.
  for (Object* r : std::vector<Object*>(sceneRoots_)) destroy(r);
  // Kept roots survive. The old objects are gone before the active name and index change, so their
  // onDestroy() still sees the old scene as the active one.
  processDestroys();
  // Delayed calls of destroyed components are dropped lazily; clear them now.
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& r) { return !r.target; }),
                 invokes_.end());
  activeName_ = entry->name;
  activeIndex_ = entry->index;
  // No awake() runs until the builder has finished, so hooks can find any object of the scene
  // whatever the order of building. start() comes later still, from runStarts() in the next frame.
  suspendActivation();
  SceneBuilder build = entry->build;  // the builder may register scenes
  if (build) build();
  resumeActivation();
  for (System* s : std::vector<System*>(systems_)) s->sceneLoaded();
  // A copy, so that a callback may add or remove callbacks while they are being called.
  auto callbacks = sceneLoaded_;
  for (auto& [id, fn] : callbacks) fn(activeName_, activeIndex_);
}

// ---------------- loop ----------------

void Engine::addSystem(System* s) {
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void Engine::removeSystem(System* s) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

template <class Fn>
void Engine::forEachSystem(Fn call) {
  // The systems as they stood when the phase began: one added or removed by
  // a system takes part from the next phase. The copy's storage is reused
  // (a phase run from inside another makes its own).
  if (inSystemPhase_) {
    const std::vector<System*> systems = systems_;
    for (System* s : systems) call(s);
    return;
  }
  inSystemPhase_ = true;
  phaseSystems_.assign(systems_.begin(), systems_.end());
  for (System* s : phaseSystems_) call(s);
  inSystemPhase_ = false;
}

// One frame: starts, fixed steps, update, delayed calls, routines, late update, rendering, then
// destruction and a requested scene load. The last two come at the end so that the phases before
// them work on objects that still exist.
void Engine::frame(double realSeconds) {
  double dt = std::clamp(realSeconds, 0.0, kMaxFrame);
  ++frameCount_;
  unscaledDelta_ = static_cast<float>(dt);
  unscaledTime_ += dt;
  forEachSystem([](System* s) { s->beginFrame(); });
  runStarts();

  accumulator_ += dt * timeScale_;
  // Uses up whole fixed steps and carries the rest over: 2.5 steps' worth of time runs two and
  // leaves half a step. The epsilon accepts a sum that rounding left just short of a step, which
  // can push the remainder slightly below zero, hence the reset after the loop.
  while (accumulator_ + kEpsilon >= Time::kFixedStep) {
    accumulator_ -= Time::kFixedStep;
    fixedTime_ += Time::kFixedStep;
    inFixed_ = true;
    runPhase(kListFixed, [](Component* c) { c->fixedUpdate(); });
    forEachSystem([](System* s) { s->fixedStep(Time::kFixedStep); });
    inFixed_ = false;
    // Objects created during a step are started before the next step or update reaches them.
    runStarts();
  }
  if (accumulator_ < 0) accumulator_ = 0;

  // With a time scale of 0 the update phases still run, with a delta of zero, while no scaled time
  // passes.
  delta_ = static_cast<float>(dt * timeScale_);
  time_ += dt * timeScale_;
  runStarts();
  runPhase(kListUpdate, [](Component* c) { c->update(); });
  runInvokes();
  runRoutines();
  runPhase(kListLate, [](Component* c) { c->lateUpdate(); });
  forEachSystem([](System* s) { s->prepareRender(); });
  forEachSystem([](System* s) { s->render(); });
  forEachSystem([](System* s) { s->endFrame(); });
  processDestroys();
  if (pendingScene_ >= 0) {
    int index = pendingScene_;
    pendingScene_ = -1;
    doSceneLoad(index);
  }
}

// Destroys scene and kept objects through their normal hooks, then empties the queues and zeroes
// the clocks. The scene table, the systems and the scene-loaded callbacks stay registered.
void Engine::reset() {
  for (Object* r : roots()) destroy(r);
  processDestroys();
  // A coroutine handle does not free its frame by itself, so any that are left must be destroyed
  // before the list is cleared.
  for (auto& r : routines_) r.handle.destroy();
  routines_.clear();
  invokes_.clear();
  pendingStart_.clear();
  for (auto& list : hookLists_) list.clear();
  hookQueue_.clear();
  activeName_.clear();
  activeIndex_ = -1;
  pendingScene_ = -1;
  time_ = unscaledTime_ = fixedTime_ = accumulator_ = 0;
  delta_ = unscaledDelta_ = 0;
  timeScale_ = 1;
  frameCount_ = 0;
  quit_ = false;
}

// ---------------- Time ----------------

float Time::deltaTime() {
  auto& e = Engine::get();
  // Inside a fixed step the step length is returned, so code shared by fixedUpdate() and update()
  // can use the same call. time() switches to the fixed clock in the same way.
  return e.inFixed_ ? kFixedStep : e.delta_;
}
float Time::unscaledDeltaTime() {
  return Engine::get().unscaledDelta_;
}
float Time::timeScale() {
  return Engine::get().timeScale_;
}
void Time::setTimeScale(float s) {
  // Negative scales become 0, so the scaled clock can stand still but not run backwards.
  Engine::get().timeScale_ = std::max(0.0f, s);
}
double Time::time() {
  auto& e = Engine::get();
  return e.inFixed_ ? e.fixedTime_ : e.time_;
}
double Time::unscaledTime() {
  return Engine::get().unscaledTime_;
}
double Time::fixedTime() {
  return Engine::get().fixedTime_;
}
long long Time::frameCount() {
  return Engine::get().frameCount_;
}
bool Time::inFixedStep() {
  return Engine::get().inFixed_;
}

}  // namespace rf
