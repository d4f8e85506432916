// Animator: pose blending by bool parameters, and a keyframed clip with events.
#include "engine/render/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/core/time.h"

namespace rf {

namespace {
// Moves an object and its descendants by adding pose offsets and clip keys to the rest placement
// each part had when it was first named. Loading or game code fills the poses, tracks and events;
// bindParts resolves their paths into parts_ and indexes what moves each part. On each late
// update, step moves the pose weights towards their bools, advances the clip time, writes the
// parts if anything changed, and then calls the methods of the events just passed. Placement is
// rebuilt from rest, so offsets do not pile up from step to step.
Quat scaledRotation(Vec3 euler, float w) {
  return Quat::euler(euler * w);
}
}  // namespace

// A name becomes a parameter the first time it is set. Poses see the value at the next step, where
// it only picks the weight's target.
void Animator::setBool(std::string_view name, bool value) {
  for (auto& [n, v] : params_)
    if (n == name) {
      v = value;
      return;
    }
  params_.emplace_back(std::string(name), value);
}

// A name that was never set reads as false, so a pose whose parameter is unknown blends out.
bool Animator::getBool(std::string_view name) const {
  for (auto& [n, v] : params_)
    if (n == name) return v;
  return false;
}

// Gives the blended weight, not the bool, so it lies between 0 and 1 during a transition. If
// several poses share a name, the first one answers.
float Animator::poseWeight(std::string_view name) const {
  for (const Pose& p : poses)
    if (p.when == name) return p.weight;
  return 0;
}

// Looks the path up once and keeps the result, found or not. A path that failed keeps a null
// object, so an object added there later is not picked up.
Animator::Part* Animator::part(const std::string& path) {
  for (auto& [p, part] : parts_)
    if (p == path) return part.object ? &part : nullptr;
  Object* o = (path.empty() || path == ".") ? &object() : object().findChild(path);
  Part np;
  if (!o) {  // remembered, so the warning is written once
    log::warning("Animator on \"" + object().name + "\": no part \"" + path + "\"");
    parts_.emplace_back(path, np);
    return nullptr;
  }
  np.object = o;
  np.ref = o;
  // Taken once, at the first binding. Whatever placement the object has now is the base for its
  // poses and keys from here on.
  np.restPosition = o->localPosition();
  np.restRotation = o->localRotation();
  parts_.emplace_back(path, np);
  return &parts_.back().second;
}

void Animator::bindParts() {
  // Parts are found (and their rest placement taken) the first time a pose
  // or track names them; poses added later bind on the next step. Each part
  // keeps the pose parts and tracks that move it, so a step compares no names.
  size_t shape = poses.size() * 1000003u + tracks.size();
  // The shape is built from counts only, not from paths or keys. Two poses with 1 and 3 parts plus
  // one track give 2000007, then 62000218, then 1922006761.
  for (const Pose& p : poses) shape = shape * 31u + p.parts.size();
  if (shape == boundShape_) return;
  for (const Pose& p : poses)
    for (const PosePart& pp : p.parts) part(pp.path);
  for (const Track& t : tracks) part(t.path);
  for (auto& [path, pt] : parts_) {
    // Indexes into poses and tracks are rebuilt from scratch, since an insertion or removal shifts
    // them. The rest placement is kept.
    pt.poseParts.clear();
    pt.tracks.clear();
    for (size_t i = 0; i < poses.size(); ++i)
      for (size_t k = 0; k < poses[i].parts.size(); ++k)
        if (poses[i].parts[k].path == path)
          pt.poseParts.emplace_back(static_cast<int>(i), static_cast<int>(k));
    for (size_t i = 0; i < tracks.size(); ++i)
      if (tracks[i].path == path) pt.tracks.push_back(static_cast<int>(i));
  }
  boundShape_ = shape;
  // The lists may have changed while weights and clip time did not, so the next step must write
  // the parts again.
  written_ = false;
}

void Animator::awake() {
  bindParts();
}

void Animator::onEnable() {
  bindParts();
}

void Animator::lateUpdate() {
  step(Time::deltaTime());
}

void Animator::step(float dt) {
  bindParts();
  // The share of a full blend made in this step: with blendTime 0.2 and dt 0.05 it is 0.25, so a
  // pose is fully in after four steps. A blendTime of 0 switches at once, even when dt is 0.
  float rate = blendTime > 0 ? dt / blendTime : 1.0f;
  for (Pose& p : poses) {
    float target = getBool(p.when) ? 1.0f : 0.0f;
    if (p.weight < target)
      p.weight = std::min(target, p.weight + rate);
    else
      p.weight = std::max(target, p.weight - rate);
  }
  float prevTime = clipTime_;
  bool wrapped = false;
  if (clipLength > 0 && dt > 0) {
    clipTime_ += dt;
    if (clipTime_ >= clipLength) {
      if (clipLoop) {
        // Keeps the overshoot so the loop does not drift: length 2, time 1.9 and dt 0.3 give 2.2,
        // which becomes 0.2.
        clipTime_ = std::fmod(clipTime_, clipLength);
        wrapped = true;
      } else {
        clipTime_ = clipLength;
      }
    }
  }

  // Poses that stand still and no clip, or a clip that did not move (held
  // at its last key, or no time passed): the parts already stand where the
  // weights and the clip put them.
  bool steady =
      written_ && (tracks.empty() || clipTime_ == writtenClipTime_) && writtenWeights_.size() == poses.size();
  // Exact comparison works because weights are clamped to exactly 0 or 1 and a finished clip to
  // exactly clipLength. While steady, nothing is written, so a part moved by other code stays
  // where it was put.
  for (size_t i = 0; steady && i < poses.size(); ++i) steady = writtenWeights_[i] == poses[i].weight;
  for (auto& [path, pt] : parts_) {
    if (steady) break;
    // Tested before the raw object pointer is used; a path that was not found has no ref.
    if (!pt.ref) continue;
    Quat rot = pt.restRotation;
    Vec3 pos = pt.restPosition;
    bool touched = false;
    for (auto [pi, ki] : pt.poseParts) {
      const Pose& p = poses[pi];
      const PosePart& pp = p.parts[ki];
      if (p.weight != 0) {
        // Rotation order matters: poses apply in list order, then tracks, each in the frame left
        // by the one before.
        rot = rot * scaledRotation(pp.rotation, p.weight);
        pos += pp.position * p.weight;
      }
      // Set even at weight 0, so that a pose that has just faded out still gets its part written
      // back to rest.
      touched = true;
    }
    for (int ti : pt.tracks) {
      const Track& t = tracks[ti];
      if (t.keys.empty()) continue;
      const Key* a = &t.keys.front();
      const Key* b = a;
      // Finds the keys around clipTime_, relying on time order. With keys at 0, 1 and 3 and time
      // 1.5, a is at 1, b at 3 and f is 0.25. Before the first key or after the last, a and b are
      // the same key and f is 0.
      for (size_t k = 0; k < t.keys.size(); ++k) {
        if (t.keys[k].time <= clipTime_)
          a = b = &t.keys[k];
        else {
          b = &t.keys[k];
          break;
        }
      }
      float f = (b->time > a->time) ? clampf((clipTime_ - a->time) / (b->time - a->time), 0, 1) : 0;
      Vec3 kp = a->position + (b->position - a->position) * f;
      Vec3 kr = a->rotation + (b->rotation - a->rotation) * f;
      rot = rot * Quat::euler(kr);
      pos += kp;
      touched = true;
    }
    if (touched) {
      pt.object->setLocalRotation(rot.normalized());
      pt.object->setLocalPosition(pos);
    }
  }
  if (!steady) {
    writtenWeights_.resize(poses.size());
    for (size_t i = 0; i < poses.size(); ++i) writtenWeights_[i] = poses[i].weight;
    writtenClipTime_ = clipTime_;
    written_ = true;
  }

  // Events passed this step: (prevTime, clipTime], or across the wrap.
  if (clipLength > 0 && dt > 0 && !events.empty()) {
    // Open at the start, so an event exactly at prevTime is not repeated. After a wrap from 1.9 to
    // 0.2, times above 1.9 or up to 0.2 count.
    auto passed = [&](float t) {
      if (!wrapped) return t > prevTime && t <= clipTime_;
      return t > prevTime || t <= clipTime_;
    };
    bool ended = !clipLoop && prevTime >= clipLength;
    for (const Event& e : events) {
      if (ended || !passed(e.time)) continue;
      // Gathered before any call, so the loop does not walk the component list while a called
      // method changes it. Every component that has the method gets the event.
      std::vector<Component*> targets;
      for (auto& c : object().components()) targets.push_back(c.get());
      for (Component* c : targets) {
        const ComponentType* type = Registry::of(*c);
        if (!type || type->methods.find(e.method) == type->methods.end()) continue;
        std::string error;
        if (!Registry::call(*c, e.method, {}, error))
          log::warning("Animator event \"" + e.method + "\" on \"" + object().name + "\": " + error);
      }
    }
  }
}

// Poses, tracks and events are appended to what is already there. The checks read the value
// straight after r.fail, so they count on it not returning.
void Animator::load(FieldReader& r) {
  setEnabled(r.boolean("enabled", enabled()));
  blendTime = r.number("blendTime", blendTime);
  if (blendTime < 0) r.fail("blendTime", "must be 0 or more seconds");
  // A missing key means zero, so a part or key may give only a rotation or only a position.
  auto vec3 = [&](const nlohmann::json& j, const char* key, const std::string& where) -> Vec3 {
    if (!j.contains(key)) return {};
    const auto& v = j[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      r.fail(where + "/" + key, "expected an array of 3 numbers");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  };
  auto str = [&](const nlohmann::json& j, const char* key, const std::string& where) -> std::string {
    if (!j.contains(key) || !j[key].is_string()) r.fail(where + "/" + key, "expected a string");
    return j[key].get<std::string>();
  };
  auto num = [&](const nlohmann::json& j, const char* key, const std::string& where) -> float {
    if (!j.contains(key) || !j[key].is_number()) r.fail(where + "/" + key, "expected a number");
    return j[key].get<float>();
  };
  // Makes a wrong path fail at load instead of becoming a warning in part().
  auto checkObject = [&](const Object* o, const std::string& path, const std::string& where) {
    if (path != "." && !path.empty() && o && !o->findChild(path))
      r.fail(where, "no object \"" + path + "\" under the animator's object");
  };
  const Object* self = &object();  // built with its children before fields are read
  if (const nlohmann::json* jp = r.raw("poses")) {
    if (!jp->is_array()) r.fail("poses", "expected an array of poses");
    for (size_t i = 0; i < jp->size(); ++i) {
      const auto& p = (*jp)[i];
      std::string where = "poses/" + std::to_string(i);
      if (!p.is_object()) r.fail(where, "expected {\"when\": ..., \"parts\": [...]}");
      Pose pose;
      pose.when = str(p, "when", where);
      if (p.contains("parts")) {
        if (!p["parts"].is_array()) r.fail(where + "/parts", "expected an array of parts");
        for (size_t k = 0; k < p["parts"].size(); ++k) {
          const auto& q = p["parts"][k];
          std::string w2 = where + "/parts/" + std::to_string(k);
          if (!q.is_object()) r.fail(w2, "expected {\"object\": ..., \"rotation\": [...]}");
          PosePart pp;
          pp.path = q.contains("object") ? str(q, "object", w2) : ".";
          checkObject(self, pp.path, w2 + "/object");
          pp.rotation = vec3(q, "rotation", w2);
          pp.position = vec3(q, "position", w2);
          pose.parts.push_back(pp);
        }
      }
      poses.push_back(std::move(pose));
    }
  }
  if (const nlohmann::json* jc = r.raw("clip")) {
    if (!jc->is_object()) r.fail("clip", "expected {\"length\": ..., \"tracks\": [...]}");
    clipLength = num(*jc, "length", "clip");
    if (clipLength <= 0) r.fail("clip/length", "must be above 0 seconds");
    if (jc->contains("loop")) {
      if (!(*jc)["loop"].is_boolean()) r.fail("clip/loop", "expected a boolean");
      clipLoop = (*jc)["loop"].get<bool>();
    }
    if (jc->contains("tracks")) {
      const auto& jt = (*jc)["tracks"];
      if (!jt.is_array()) r.fail("clip/tracks", "expected an array of tracks");
      for (size_t i = 0; i < jt.size(); ++i) {
        std::string where = "clip/tracks/" + std::to_string(i);
        const auto& t = jt[i];
        if (!t.is_object() || !t.contains("keys") || !t["keys"].is_array())
          r.fail(where, "expected {\"object\": ..., \"keys\": [...]}");
        Track tr;
        tr.path = t.contains("object") ? str(t, "object", where) : ".";
        checkObject(self, tr.path, where + "/object");
        for (size_t k = 0; k < t["keys"].size(); ++k) {
          std::string w2 = where + "/keys/" + std::to_string(k);
          const auto& jk = t["keys"][k];
          if (!jk.is_object())
            r.fail(w2, "expected {\"time\": ..., \"position\": [...], \"rotation\": [...]}");
          Key key;
          key.time = num(jk, "time", w2);
          // Equal times are allowed and make a jump: at that time the search in step settles on
          // the later of the two keys.
          if (!tr.keys.empty() && key.time < tr.keys.back().time)
            r.fail(w2 + "/time", "keys must be in time order");
          key.position = vec3(jk, "position", w2);
          key.rotation = vec3(jk, "rotation", w2);
          tr.keys.push_back(key);
        }
        tracks.push_back(std::move(tr));
      }
    }
    if (jc->contains("events")) {
      const auto& je = (*jc)["events"];
      if (!je.is_array()) r.fail("clip/events", "expected an array of events");
      for (size_t i = 0; i < je.size(); ++i) {
        std::string where = "clip/events/" + std::to_string(i);
        if (!je[i].is_object()) r.fail(where, "expected {\"time\": ..., \"method\": ...}");
        // Events need no time order, since step tests each one alone; those passed in the same
        // step fire in list order.
        events.push_back({num(je[i], "time", where), str(je[i], "method", where)});
      }
    }
  }
}

}  // namespace rf
