// Objects, their transforms and their components.
//
// Contract:
// - An object has a name, a tag (default "Untagged"), a layer (0..31, named in
//   layers.h), an own active flag and a derived "active in hierarchy" flag
//   (shown: active itself and every ancestor active).
// - Placement: local position, rotation and scale relative to the parent; the
//   world values are derived through the parent chain. Euler angles are in
//   degrees, applied z, x, y, read back in [0, 360).
// - Components belong to one object. Hooks (see Component) are called by the
//   engine on the main thread in hierarchy order: parents before children,
//   children in index order, components in the order they were added.
// - Destruction takes effect at the end of the frame; a Ref to a destroyed
//   object or component reads as absent from then on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace rf {

// The name of the member function Fn (`&GameController::InvokePaused` gives
// "InvokePaused"), read at compile time from the compiler's spelling of the
// template argument (GCC and Clang). Delayed calls and registrations name a
// method by the member itself, so a misspelt one does not compile, and the
// registered name is the member's own.
template <auto Fn>
constexpr std::string_view memberName() {
  static_assert(std::is_member_function_pointer_v<decltype(Fn)>, "memberName takes &Class::Method");
  constexpr std::string_view pretty = __PRETTY_FUNCTION__;
  constexpr auto at = pretty.find("Fn = &");
  static_assert(at != std::string_view::npos, "unknown compiler spelling of a template argument");
  constexpr std::string_view rest = pretty.substr(at + 6);
  constexpr std::string_view path = rest.substr(0, rest.find_first_of(";]"));
  constexpr std::string_view name = path.substr(path.rfind("::") + 2);
  static_assert(!name.empty() && name.find_first_of(" ()<>,") == std::string_view::npos,
                "not a plain member function name");
  return name;
}

class Object;
class Component;
class FieldReader;
struct Routine;
struct TemplateNode;

// A trigger or collision contact as the receiving component sees it.
struct Contact {
  Object* other = nullptr;             // the other collider's object
  Component* otherCollider = nullptr;  // the other collider component
  Component* collider = nullptr;       // this side's collider component
  Vec3 point;                          // a contact point in world space (collisions)
  Vec3 normal;                         // from the other body towards this one (collisions)
  Vec3 relativeVelocity;               // collisions
};

enum class Space { Self, World };

// The hooks a component type overrides, as bits: the engine calls a
// per-frame hook only on components whose type overrides it, and builds
// contact events only for objects with a component that listens.
namespace hooks {
enum : uint8_t {
  Fixed = 1,     // fixedUpdate
  Update = 2,    // update
  Late = 4,      // lateUpdate
  Contacts = 8,  // any trigger or collision hook
  Phases = Fixed | Update | Late,
  All = Phases | Contacts,
};
}  // namespace hooks

class Component : public Lifetime {
 public:
  virtual ~Component() = default;

  Object& object() const { return *object_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  // The name the type was registered under ("GameController"); "" if none.
  const std::string& typeName() const;

  // Hooks. awake: creation (first time the object is shown). onEnable /
  // onDisable: each time the component becomes shown-and-enabled or stops
  // being so. start: before the first update while enabled. update: each
  // frame. lateUpdate: after every update and the due delayed calls and
  // routines. fixedUpdate: each fixed step of 0.02 s, before physics.
  // onDestroy: once, when destruction takes effect (only if awake ran).
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void fixedUpdate() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(const Contact&) {}
  virtual void onTriggerStay(const Contact&) {}
  virtual void onTriggerExit(const Contact&) {}
  virtual void onCollisionEnter(const Contact&) {}
  virtual void onCollisionStay(const Contact&) {}
  virtual void onCollisionExit(const Contact&) {}

  // Reads design-time fields from a template. Unknown fields are an error.
  virtual void load(FieldReader&) {}

  // Delayed call of a registered method after `seconds` of scaled time. It
  // survives hiding and is dropped with the component. The method is named
  // by the member, `invoke<&GameController::InvokePaused>(3)`, and must be
  // registered (ComponentType::method) under that name; a registered method
  // that is not there is logged as an error when the call falls due.
  template <auto Fn>
  void invoke(float seconds) {
    invokeNamed(memberName<Fn>(), seconds);
  }
  template <auto Fn>
  void cancelInvoke() {
    cancelInvokeNamed(memberName<Fn>());
  }
  template <auto Fn>
  bool isInvoking() const {
    return isInvokingNamed(memberName<Fn>());
  }
  // Every pending delayed call of this component.
  void cancelInvoke() { cancelInvokeNamed({}); }
  bool isInvoking() const { return isInvokingNamed({}); }
  // By the registered name, for the engine's own callers (an empty name in
  // the last two: any method).
  void invokeNamed(std::string_view method, float seconds);
  void cancelInvokeNamed(std::string_view method);
  bool isInvokingNamed(std::string_view method) const;

  // Routines (C++20 coroutines): the first step runs at once; the routine
  // ends when its object is hidden or destroyed, or on request.
  int startRoutine(Routine routine);
  void stopRoutine(int id);
  void stopAllRoutines();

  // Engine bookkeeping.
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  // The hooks this component's type overrides (hooks::All when the type is
  // not known where the component was made).
  uint8_t hooks() const { return hooks_; }
  void setHooks(uint8_t mask) { hooks_ = mask; }

 private:
  friend class Object;
  friend class Engine;
  Object* object_ = nullptr;
  uint64_t order_ = 0;  // adding order on its object
  uint8_t hooks_ = hooks::All;
  uint8_t listed_ = 0;    // the engine's hook lists it is in (hooks bits)
  uint8_t drop_ = 0;      // lists it leaves at the next update of the lists
  bool queued_ = false;   // its list membership is to be looked at again
  bool reorder_ = false;  // its place in the hierarchy changed
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
  bool destroyPending_ = false;
};

// Which hooks T overrides, known where T is made (Object::add, the registry's
// factories). A hook T cannot be seen to inherit (declared again anywhere
// between Component and T, overloaded, or not accessible) counts as
// overridden.
namespace hook_detail {
template <class T>
concept InheritsFixed = requires {
  &T::fixedUpdate;
}
&&std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
template <class T>
concept InheritsUpdate = requires {
  &T::update;
}
&&std::is_same_v<decltype(&T::update), void (Component::*)()>;
template <class T>
concept InheritsLate = requires {
  &T::lateUpdate;
}
&&std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
using ContactHook = void (Component::*)(const Contact&);
#define RF_INHERITS_CONTACT(hook)      \
  template <class T>                   \
  concept Inherits_##hook = requires { \
    &T::hook;                          \
  }                                    \
  &&std::is_same_v<decltype(&T::hook), ContactHook>;
RF_INHERITS_CONTACT(onTriggerEnter)
RF_INHERITS_CONTACT(onTriggerStay)
RF_INHERITS_CONTACT(onTriggerExit)
RF_INHERITS_CONTACT(onCollisionEnter)
RF_INHERITS_CONTACT(onCollisionStay)
RF_INHERITS_CONTACT(onCollisionExit)
#undef RF_INHERITS_CONTACT
}  // namespace hook_detail

template <class T>
constexpr uint8_t hookMaskOf() {
  using namespace hook_detail;
  uint8_t m = 0;
  if (!InheritsFixed<T>) m |= hooks::Fixed;
  if (!InheritsUpdate<T>) m |= hooks::Update;
  if (!InheritsLate<T>) m |= hooks::Late;
  if (!(Inherits_onTriggerEnter<T> && Inherits_onTriggerStay<T> && Inherits_onTriggerExit<T> &&
        Inherits_onCollisionEnter<T> && Inherits_onCollisionStay<T> && Inherits_onCollisionExit<T>))
    m |= hooks::Contacts;
  return m;
}

// Which concrete component types are of a type T, as found once by
// dynamic_cast: a few slots, each written once from empty, so threads may
// look things up while another fills a slot. When they are full, the types
// not in them are asked again each time.
struct TypeMemo {
  enum Answer { Unknown, Is, IsNot };
  static constexpr int kSlots = 16;
  std::atomic<uintptr_t> slots[kSlots] = {};  // the type_info's address | 1 when it is one
  Answer find(const std::type_info* type) const {
    const auto key = reinterpret_cast<uintptr_t>(type);
    for (const auto& slot : slots) {
      const uintptr_t v = slot.load(std::memory_order_acquire);
      if (v == 0) return Unknown;
      if ((v & ~uintptr_t{1}) == key) return (v & 1) ? Is : IsNot;
    }
    return Unknown;
  }
  void remember(const std::type_info* type, bool is) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(type) | (is ? 1 : 0);
    for (auto& slot : slots) {
      uintptr_t empty = 0;
      if (slot.compare_exchange_strong(empty, v, std::memory_order_acq_rel)) return;
      if ((empty & ~uintptr_t{1}) == reinterpret_cast<uintptr_t>(type)) return;  // filled meanwhile
    }
  }
};
template <class T>
TypeMemo& typeMemo() {
  static TypeMemo memo;
  return memo;
}

class Object : public Lifetime {
 public:
  explicit Object(std::string name = "Object");
  ~Object() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  uint64_t id() const { return id_; }
  bool compareTag(std::string_view t) const { return tag == t; }

  // --- hierarchy ---
  Object* parent() const { return parent_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Object* child(int index) const;  // nullptr when out of range
  const std::vector<Object*>& children() const { return children_; }
  int siblingIndex() const;
  // Finds a descendant by name or by a path "A/B/C"; hidden ones included.
  Object* findChild(std::string_view path) const;
  // Depth-first search of every descendant by name; hidden ones included.
  Object* findDescendant(std::string_view name) const;
  bool isChildOf(const Object* ancestor) const;
  // Moves this object under `parent` (nullptr: to the root). keepWorld keeps
  // the world placement, otherwise the local values stay.
  void setParent(Object* parent, bool keepWorld = true);
  void detach() { setParent(nullptr, true); }
  Object* root();

  // --- activation ---
  bool activeSelf() const { return activeSelf_; }
  // Cached: kept current when this object or an ancestor is shown, hidden
  // or moved to another parent.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // --- placement ---
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

  Vec3 position() const { return worldDirty_ ? dirtyPosition() : worldPosition_; }
  void setPosition(Vec3 p);
  Quat rotation() const {
    if (worldDirty_) updateWorld();
    return worldRotation_;
  }
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
  Vec3 lossyScale() const {
    if (worldDirty_) updateWorld();
    return worldScale_;
  }
  void setPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 right() const { return rotation() * Vec3::right(); }

  // The world placement is cached and computed again after this object's or
  // an ancestor's placement changed.
  Mat4 localToWorld() const {
    if (worldDirty_) updateWorld();
    return world_;
  }
  Mat4 worldToLocal() const { return localToWorld().inverse(); }
  Vec3 transformPoint(Vec3 p) const { return localToWorld().transformPoint(p); }
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(Vec3 d) const { return rotation().inverse() * d; }
  void translate(Vec3 delta, Space space = Space::Self);
  // Rotates by Euler angles (degrees, z then x then y) in the given space.
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void lookAt(Vec3 target, Vec3 up = Vec3::up());
  // Grows whenever this object's or an ancestor's placement changes (physics
  // uses it to notice placements the game wrote).
  uint64_t placementVersion() const { return worldDirty_ ? dirtyPlacementVersion() : worldVersion_; }

  // --- placement watching ---
  // A platform module that must hear of every change of some objects' world
  // placement (physics: the objects of its static colliders, which almost
  // never move) watches them instead of looking at each one every step:
  // a change of the object's or an ancestor's placement, scale or parent then
  // calls the one watcher with the object. Watches are counted; each
  // watchPlacement(true) is undone by one watchPlacement(false).
  using PlacementWatcher = void (*)(Object&);
  static void setPlacementWatcher(PlacementWatcher watcher);
  void watchPlacement(bool on);

  // --- placement as drawn ---
  // A physics body is drawn between its last two steps: its object carries
  // a rigid world-space offset from where it is to where it is drawn, set
  // before each render. What is drawn of this object (and of its
  // descendants) is drawnOffset() * localToWorld(); nothing else reads it.
  void setDrawnOffset(const Mat4& worldOffset);
  void clearDrawnOffset() { hasDrawnOffset_ = false; }
  // An object placed each frame at another one (a follow camera at its
  // target, a wheel's visual at the wheel body) names it here to be drawn
  // moved by as much as that one is drawn away from where it is (position
  // only). Only drawing reads it.
  Ref<Object> drawnWith;
  // The nearest offset on this object or an ancestor (or drawnWith's
  // motion); identity if none.
  Mat4 drawnOffset() const { return drawnOffsetAt(0); }
  Mat4 drawnToWorld() const { return drawnOffset() * localToWorld(); }
  Vec3 drawnPosition() const { return drawnOffset().transformPoint(position()); }

  // --- components ---
  template <class T, class... Args>
  T* add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->setHooks(hookMaskOf<T>());
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = as<T>(c.get()); t && !c->destroyPending_) return t;
    return nullptr;
  }
  // Calls fn(T*) for each of its components of type T, as getAll lists
  // them, without making a list (for what runs every frame).
  template <class T, class Fn>
  void forEach(Fn fn) const {
    for (auto& c : components_)
      if (auto* t = as<T>(c.get()); t && !c->destroyPending_) fn(t);
  }
  template <class T>
  std::vector<T*> getAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = as<T>(c.get()); t && !c->destroyPending_) out.push_back(t);
    return out;
  }
  // c as a T, or nullptr. Looking up components by type runs every frame
  // (a ragdoll's bodies, a wheel's collider), so the answer for each
  // concrete type met is kept: dynamic_cast's search runs once per type.
  template <class T>
  static T* as(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) {
      if (!c) return nullptr;
      const std::type_info* type = &typeid(*c);
      if (type == &typeid(T)) return static_cast<T*>(c);
      switch (typeMemo<T>().find(type)) {
        case TypeMemo::Is:
          return static_cast<T*>(c);
        case TypeMemo::IsNot:
          return nullptr;
        case TypeMemo::Unknown:
          break;
      }
      T* t = dynamic_cast<T*>(c);
      typeMemo<T>().remember(type, t != nullptr);
      return t;
    }
    return dynamic_cast<T*>(c);
  }
  // Depth-first, this object first.
  template <class T>
  T* getInChildren(bool includeHidden = false) const {
    if (includeHidden || activeInHierarchy())
      if (T* t = get<T>()) return t;
    for (Object* ch : children_)
      if (T* t = ch->getInChildren<T>(includeHidden)) return t;
    return nullptr;
  }
  template <class T>
  void getAllInChildren(std::vector<T*>& out, bool includeHidden = false) const {
    if (includeHidden || activeInHierarchy())
      for (T* t : getAll<T>()) out.push_back(t);
    for (Object* ch : children_) ch->getAllInChildren<T>(out, includeHidden);
  }
  Component* getByTypeName(std::string_view typeName) const;
  // The union of the hooks of its components (destroyed ones included until
  // they go at the end of the frame).
  uint8_t componentHooks() const { return componentHooks_; }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Destroys one component at the end of the frame.
  void removeComponent(Component* c);

  // Takes ownership of a component built elsewhere (templates).
  void attach(std::unique_ptr<Component> c);

  // Marks this object to survive scene loads (only roots can).
  void keepAcrossScenes();
  bool keptAcrossScenes() const { return persistent_; }
  bool destroyPending() const { return destroyPending_; }

  // The template node this object was made from (for copies), if any.
  std::shared_ptr<const TemplateNode> source;

 private:
  friend class Engine;
  friend class Component;
  void markDirty();
  void invalidateWorld() const;
  // Calls the watcher for every watched object from here down.
  void tellWatchers();
  // Adds `delta` to the watch counts of this object and its ancestors.
  void addWatchedBelow(int delta);
  Mat4 drawnOffsetAt(int depth) const;
  void updateWorld() const;
  // position() and placementVersion() of an object whose world is not cached.
  Vec3 dirtyPosition() const;
  uint64_t dirtyPlacementVersion() const;
  // Works out activeInHierarchy again below a change of the own flag or the
  // parent, telling the engine about the components whose activity changed.
  void refreshActive();
  // Takes the next place in its parent's (or the roots') order.
  void placeLast();

  uint64_t id_;
  uint64_t order_ = 0;  // rises with each placement among its siblings (roots: in their list)
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  bool destroyPending_ = false;
  bool registered_ = false;  // known to the engine's object list
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  uint64_t version_ = 1;
  uint32_t watches_ = 0;       // watchPlacement(true) calls on this object not yet undone
  uint32_t watchedBelow_ = 0;  // the watches of this object and its descendants
  uint8_t componentHooks_ = 0;
  bool hasDrawnOffset_ = false;
  Mat4 drawnOffset_;
  mutable bool worldDirty_ = true;
  mutable Mat4 world_;
  mutable Quat worldRotation_;
  mutable Vec3 worldScale_;
  // The world position as position() works it out (the parent's world
  // placement applied to the local position), and the highest version_ of
  // this object and its ancestors: both valid while the world is clean.
  mutable Vec3 worldPosition_;
  mutable uint64_t worldVersion_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
};

inline bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyPending_ && object_ && object_->activeInHierarchy_;
}

}  // namespace rf
