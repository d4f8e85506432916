// The engine: the object list, scenes and the scene table, the frame loop,
// delayed calls and routines, and the systems (input, physics, audio,
// rendering) that plug into the loop.
//
// One frame, in this order:
//   1. systems' beginFrame (input is gathered);
//   2. pending start hooks;
//   3. as many fixed steps of 0.02 s as the scaled time owes: fixedUpdate
//      hooks, then systems' fixedStep (physics and its contact callbacks);
//   4. pending start hooks, then update hooks;
//   5. due delayed calls (by due time, then scheduling order), then due
//      routines (in the order they were started);
//   6. lateUpdate hooks;
//   7. systems' prepareRender, render, then endFrame;
//   8. pending destructions, then a pending scene load replaces the scene
//      and the scene-loaded notifications fire.
// Hooks run in hierarchy order: scene roots in creation order, then the
// roots that survive scene loads; depth first; components in adding order.
// Each per-frame phase runs a list of the components whose type overrides
// its hook and that are started, enabled and shown, kept in that order as
// components come and go; a frame walks no tree. A phase calls the list as
// it stood when the phase began: a component that stops being shown or
// enabled before its turn is skipped, one that joins during the phase
// waits for the next one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace rf {

// A part of the platform that takes part in the frame loop.
class System {
 public:
  virtual ~System() = default;
  virtual void beginFrame() {}
  virtual void fixedStep(float /*dt*/) {}
  // Before any system renders: where things are drawn this frame (physics
  // places its bodies between their last two steps).
  virtual void prepareRender() {}
  virtual void render() {}
  virtual void endFrame() {}
  virtual void sceneLoaded() {}
};

class Engine {
 public:
  static Engine& get();

  // --- objects ---
  // Creates a shown object (under `parent` when given).
  Object* create(std::string name, Object* parent = nullptr);
  // Takes over a tree built while construction was suspended and shows it.
  Object* adopt(std::unique_ptr<Object> root, Object* parent);
  void destroy(Object* o);
  void destroy(Component* c);
  // The shown object named `name`, in hierarchy order.
  Object* find(std::string_view name) const;
  // Any object named `name`, hidden ones included.
  Object* findAny(std::string_view name) const;
  // The first shown object carrying `tag`.
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findAllWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType(bool includeHidden = false) const {
    T* found = nullptr;
    forEachObject([&](Object* o) {
      if (found || (!includeHidden && !o->activeInHierarchy())) return;
      found = o->get<T>();
    });
    return found;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeHidden = false) const {
    std::vector<T*> out;
    forEachObject([&](Object* o) {
      if (!includeHidden && !o->activeInHierarchy()) return;
      for (T* t : o->getAll<T>()) out.push_back(t);
    });
    return out;
  }
  // Every object in hierarchy order (hidden ones included).
  void forEachObject(const std::function<void(Object*)>& fn) const;
  std::vector<Object*> roots() const;
  size_t objectCount() const { return objects_.size(); }

  // --- scenes ---
  using SceneBuilder = std::function<void()>;
  void registerScene(int buildIndex, std::string name, SceneBuilder build);
  bool hasScene(std::string_view name) const;
  bool hasScene(int buildIndex) const;
  // Replaces the scene at the end of the frame. False for an unknown scene.
  bool loadScene(std::string_view name);
  bool loadScene(int buildIndex);
  // Loads at once (between frames): for start-up and tests.
  void loadSceneNow(std::string_view name);
  void loadSceneNow(int buildIndex);
  const std::string& activeSceneName() const { return activeName_; }
  int activeSceneIndex() const { return activeIndex_; }
  bool sceneLoadPending() const { return pendingScene_ >= 0; }
  int onSceneLoaded(std::function<void(const std::string& name, int index)> fn);
  void removeSceneLoaded(int id);

  // --- systems and the loop ---
  void addSystem(System* s);
  void removeSystem(System* s);
  // Runs one frame that lasted `realSeconds` (clamped to 0.25 s).
  void frame(double realSeconds);
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  // Destroys every object, routine and delayed call; time back to 0.
  void reset();

  // While suspended, new objects and components get no hooks; resume()
  // shows what was built (used by scene building and templates).
  void suspendActivation() { ++suspended_; }
  void resumeActivation();

  size_t liveRoutines() const { return routines_.size(); }
  size_t liveInvokes() const { return invokes_.size(); }
  // How many components the next fixed / per-frame / late phase will call
  // at most (their hook lists).
  size_t hookListSize(uint8_t hook) const;

  // The fraction of a fixed step that the time owes beyond the latest step
  // (0 <= alpha < 1): where between the last two physics steps the frame
  // is drawn.
  float stepAlpha() const;

 private:
  friend class Object;
  friend class Component;
  friend class Time;
  struct InvokeRec {
    Ref<Component> target;
    std::string method;
    double due;
    uint64_t seq;
  };
  struct RoutineRec {
    int id;
    Component* owner;
    Ref<Component> ref;
    std::coroutine_handle<Routine::promise_type> handle;
    bool running = false;
    bool cancelled = false;
  };

  void registerObject(std::unique_ptr<Object> o);
  void registerTree(Object* o);
  void activationChanged(Object* o, bool wasActive);
  void activate(Object* o);
  void deactivate(Object* o);
  void componentAdded(Component* c);
  void componentEnabledChanged(Component* c);
  void wake(Component* c);
  // Hook lists: membership looked at again at the next phase (reorder: its
  // place in the hierarchy changed), forgotten before a component goes.
  void hookRefresh(Component* c, bool reorder = false);
  void hookReorder(Object* o);
  void hookApply();
  void hookForgetDead();
  bool hookEligible(const Component* c) const;
  static bool hierarchyBefore(const Component* a, const Component* b);
  template <class Fn>
  void runPhase(int list, Fn call);
  template <class Fn>
  void forEachSystem(Fn call);
  void runStarts();
  void runInvokes();
  void runRoutines();
  void processDestroys();
  void destroyNow(Object* o);
  void destroyComponentNow(Component* c);
  void doSceneLoad(int index);
  void stopRoutinesOf(Component* c);
  int addRoutine(Component* c, Routine r);
  void removeRoutine(int id);

  std::unordered_map<const Object*, std::unique_ptr<Object>> objects_;
  std::vector<Object*> sceneRoots_;
  std::vector<Object*> keptRoots_;
  std::vector<Object*> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<InvokeRec> invokes_;
  std::vector<RoutineRec> routines_;
  std::vector<System*> systems_;
  struct SceneEntry {
    int index;
    std::string name;
    SceneBuilder build;
  };
  std::vector<SceneEntry> scenes_;
  std::vector<std::pair<int, std::function<void(const std::string&, int)>>> sceneLoaded_;
  std::string activeName_;
  int activeIndex_ = -1;
  int pendingScene_ = -1;
  int nextCallbackId_ = 1;
  int nextRoutineId_ = 1;
  uint64_t invokeSeq_ = 0;
  int suspended_ = 0;
  bool quit_ = false;
  static constexpr int kLists = 3;  // fixed, update, late
  std::vector<Component*> hookLists_[kLists];
  std::vector<Component*> hookQueue_;
  std::vector<Component*> hookDead_;
  bool iterating_ = false;
  // Kept from frame to frame so that a frame allocates nothing: the systems
  // of the running phase and the routines due to be looked at.
  std::vector<System*> phaseSystems_;
  bool inSystemPhase_ = false;
  std::vector<int> routineIds_;
  std::vector<InvokeRec> dueInvokes_;

  // time
  friend struct Routine::promise_type;
  double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0, accumulator_ = 0;
  float delta_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
  long long frameCount_ = 0;
  bool inFixed_ = false;
};

inline Engine& engine() {
  return Engine::get();
}

}  // namespace rf
