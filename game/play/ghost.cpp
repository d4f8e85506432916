// The ghost of a level's best run (see ghost.h).
#include "game/play/ghost.h"

#include <map>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/render/render.h"
#include "engine/store/blobs.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/common/keys.h"

namespace rf::game {

namespace {

// Flattens the live bike's object tree into a list of parts, keeps one coded recording per level
// in the settings' blob store, and replays it on a see-through copy of the bike. A parent precedes
// its children in the list, and sampling, recording and playback all match parts by that index. A
// finished run is coded on a single background thread, which loading joins first. The hash of the
// level's content is stored with the recording and handed to the reader again on loading.
bool drawsMesh(const Object* o) {
  if (!o->activeInHierarchy()) return false;
  if (auto* mr = o->get<MeshRenderer>(); mr && mr->enabled() && mr->mesh) return true;
  for (Object* c : o->children())
    if (drawsMesh(c)) return true;
  return false;
}

// The index is taken before the recursion, so a child can refer to a parent already in the list: a
// frame at 1 gives its wheel parent 1. Both vectors grow together and must stay parallel.
void collect(Object* o, int parent, std::vector<GhostPart>& parts, std::vector<Object*>& objects) {
  if (!drawsMesh(o)) return;
  const int index = static_cast<int>(parts.size());
  parts.push_back({o->name, parent});
  objects.push_back(o);
  for (Object* c : o->children()) collect(c, index, parts, objects);
}

// The see-through look of a part: its colour paled towards white.
std::shared_ptr<Material> ghostLook(const std::shared_ptr<Material>& source,
                                    std::map<const Material*, std::shared_ptr<Material>>& made) {
  // Keyed by the source material, so parts that share one also share a single clone. Parts with no
  // material share one default under the null key.
  auto& m = made[source.get()];
  if (m) return m;
  m = source ? source->clone() : std::make_shared<Material>();
  const Color c = m->color();
  // A channel of 0.2 becomes 0.6, while blue gets 0.65, which leaves a slight blue tint.
  m->setColor({0.5f * c.r + 0.5f, 0.5f * c.g + 0.5f, 0.5f * c.b + 0.55f, 0.4f});
  m->emission = 0.3f;
  return m;
}

}  // namespace

std::vector<GhostPart> ghostPartsOf(Object* bike, std::vector<Object*>& objects) {
  std::vector<GhostPart> parts;
  objects.clear();
  if (bike) collect(bike, -1, parts, objects);
  return parts;
}

// Must have room for one pose per object in `out`. The root is taken in the world because the
// ghost has no counterpart of the live bike's own parents.
void samplePoses(const std::vector<Object*>& objects, GhostPose* out) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Object* o = objects[i];
    out[i] =
        i == 0 ? GhostPose{o->position(), o->rotation()} : GhostPose{o->localPosition(), o->localRotation()};
  }
}

// The result is cached for the whole process, a failed read's 0 included, so an unreadable level
// warns once and is not tried again. The map has no lock.
std::uint64_t levelContentHash(int level) {
  static std::map<int, std::uint64_t> hashes;
  if (auto it = hashes.find(level); it != hashes.end()) return it->second;
  std::uint64_t h = 0;
  try {
    // Level numbers start at 1 and the template names at 0: level 1 reads Level_0.
    const std::string text = loadTemplate("Levels/Level_" + std::to_string(level - 1))->json.dump();
    h = fnv1a(text.data(), text.size());
  } catch (const std::exception& e) {
    log::warning(std::string("ghost: level ") + std::to_string(level) + " cannot be read: " + e.what());
  }
  return hashes[level] = h;
}

std::unique_ptr<GhostReader> loadGhost(int level) {
  waitForStoredGhosts();  // a run just won may still be coded
  BlobStore& store = settings().blobs();
  std::shared_ptr<const Blob> blob = store.get(kGhostKind, level);
  if (!blob) return nullptr;
  std::string why;
  std::unique_ptr<GhostReader> reader;
  if (blob->version != kGhostFormat) {
    why = "format " + std::to_string(blob->version) + ", not " + std::to_string(kGhostFormat);
  } else {
    reader = std::make_unique<GhostReader>(blob->data, level, levelContentHash(level), why);
  }
  // Success is judged by the empty reason, not by the pointer, since a reader object exists even
  // for a rejected blob.
  if (why.empty()) return reader;
  log::warning("ghost of level " + std::to_string(level) + " dropped: " + why);
  store.erase(kGhostKind, level);
  return nullptr;
}

void storeGhost(int level, const GhostWriter& writer) {
  settings().blobs().put(kGhostKind, level, kGhostFormat, writer.finish(level, levelContentHash(level)));
}

namespace {
// The thread that codes a finished run; joined before the next one and at exit
// (made after the settings, so it ends before them).
struct Coding {
  std::thread thread;
  // Destroying a thread object that is still joinable would terminate the program.
  ~Coding() { wait(); }
  void wait() {
    if (thread.joinable()) thread.join();
  }
};
Coding& coding() {
  static Coding c;
  return c;
}
}  // namespace

void storeGhostLater(int level, std::unique_ptr<GhostWriter> writer) {
  if (!writer) return;
  Coding& c = coding();
  // Assigning over a joinable thread would also terminate. Waiting here keeps the stores in order
  // too, so an older run cannot overwrite a newer one.
  c.wait();
  const std::uint64_t hash = levelContentHash(level);  // the template cache is the main thread's
  Settings& st = settings();
  // The lambda owns the writer, so the recording lives until the thread has coded it.
  c.thread = std::thread([&st, level, hash, w = std::move(writer)] {
    st.blobs().put(kGhostKind, level, kGhostFormat, w->finish(level, hash));
  });
}

void waitForStoredGhosts() {
  coding().wait();
}

// Returns null for a missing or empty recording. The object stays inactive until a caller shows
// it.
GhostRider* GhostRider::spawn(std::unique_ptr<GhostReader> reader, Object* liveBike) {
  if (!reader || reader->parts().empty()) return nullptr;
  Engine& e = Engine::get();
  Object* root = e.create("Ghost");
  root->setActive(false);
  auto* rider = root->add<GhostRider>();
  std::map<const Material*, std::shared_ptr<Material>> looks;
  std::vector<Object*> live;
  const auto& parts = reader->parts();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const GhostPart& p = parts[i];
    // Works because each part's parent was created in an earlier turn of the loop.
    Object* parent = p.parent < 0 ? root : rider->parts_[static_cast<std::size_t>(p.parent)];
    Object* source = p.parent < 0 ? liveBike : live[static_cast<std::size_t>(p.parent)];
    if (source && p.parent >= 0) source = source->findChild(p.name);
    Object* o = e.create(p.name, parent);
    if (source) {
      // The ghost's root does not inherit the scale of the live bike's parents, so it takes the
      // accumulated world scale; the other parts inherit theirs through the copied tree.
      o->setLocalScale(p.parent < 0 ? source->lossyScale() : source->localScale());
      if (auto* mr = source->get<MeshRenderer>(); mr && mr->mesh) {
        auto* copy = o->add<MeshRenderer>();
        copy->mesh = mr->mesh;
        copy->setSharedMaterial(ghostLook(mr->sharedMaterial(), looks));
      }
    }
    rider->parts_.push_back(o);
    // Pushed even when null, to keep the indices aligned; the children of a missing part then find
    // no source either and draw nothing.
    live.push_back(source);
  }
  rider->dirty_.assign(parts.size(), true);
  rider->from_.resize(parts.size());
  rider->to_.resize(parts.size());
  rider->reader_ = std::move(reader);
  return rider;
}

bool GhostRider::showSample(int sample, float alpha) {
  if (!reader_ || sample < 0 || sample >= reader_->samples()) return false;
  const std::size_t n = parts_.size();
  moved_.assign(n, false);
  if (sample != shown_) {
    const bool step = sample == shown_ + 1;
    if (sample < shown_) {
      reader_->rewind();
      // Decoding starts over, so what was placed before says nothing about which parts differ now.
      dirty_.assign(n, true);
    }
    // The current sample is position() - 1. Going from sample 4 to 7 takes position from 5 to 8,
    // and the changes of the skipped samples gather in dirty_.
    while (reader_->position() <= sample) {
      if (!reader_->next()) return false;
      const auto& changed = reader_->changed();
      for (std::size_t i = 0; i < n; ++i)
        if (changed[i]) dirty_[i] = true;
    }
    shown_ = sample;
    // Must come before to_ is updated: the old end becomes the new start, and a part that did not
    // change gets two equal ends.
    from_ = to_;
    const auto& q = reader_->current();
    for (std::size_t i = 0; i < n; ++i) {
      if (!dirty_[i]) continue;
      dirty_[i] = false;
      // After a jump both ends are equal, and this mark is what still gets the part placed below.
      moved_[i] = true;
      to_[i] = poseOf(q[i]);
    }
    if (!step) from_ = to_;  // a jump: nothing to draw between
  }
  for (std::size_t i = 0; i < n; ++i) {
    const GhostPose& a = from_[i];
    const GhostPose& b = to_[i];
    if (a.position == b.position && a.rotation == b.rotation) {
      if (!moved_[i]) continue;  // standing still, already in place
      parts_[i]->setLocalPosition(b.position);
      parts_[i]->setLocalRotation(b.rotation);
    } else {
      parts_[i]->setLocalPosition(a.position + (b.position - a.position) * alpha);
      parts_[i]->setLocalRotation(Quat::nlerp(a.rotation, b.rotation, alpha));
    }
  }
  return true;
}

void GhostSwitch::awake() {
  Toggle* t = object().get<Toggle>();
  if (!t) return;
  // Set silently and before the listener is added, so showing the default does not write it to the
  // settings.
  t->setIsOnWithoutNotify(settings().getInt(keys::GhostOn, 1) != 0);
  t->onValueChanged.add([](bool on) { settings().setInt(keys::GhostOn, on ? 1 : 0); });
}

}  // namespace rf::game
