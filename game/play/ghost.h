// The ghost of a level's best run: which parts of the bike it records, where
// it is stored, and the translucent bike and rider ("Ghost") that ride the
// recorded poses along the run's clock.
//
// Stored in the settings database's blobs table as kind "ghost", key the
// level number, version kGhostFormat (ghost_format.h). A stored ghost of
// another format, a damaged or truncated one, one of another level or of an
// earlier version of the level (its content hash differs) is dropped from the
// store with one warning naming the level and the reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/play/ghost_format.h"

namespace rf {
class Material;
}

namespace rf::game {

inline constexpr const char* kGhostKind = "ghost";

// The parts of `bike` a ghost draws, depth first from the root: every shown
// object with a shown mesh in its own subtree. `objects` gets the objects.
std::vector<GhostPart> ghostPartsOf(Object* bike, std::vector<Object*>& objects);
// The poses of those objects now: the root's in the world, the others'
// relative to their parents.
void samplePoses(const std::vector<Object*>& objects, GhostPose* out);

// A hash of level number `level`'s file as loaded (0 when it cannot be read).
std::uint64_t levelContentHash(int level);

// The stored ghost of level number `level` if it can be played; anything
// else stored there is dropped with a warning.
std::unique_ptr<GhostReader> loadGhost(int level);
// Keeps a recording as the level's ghost (written by the store's writer).
void storeGhost(int level, const GhostWriter& writer);
// The same, coded on a thread of its own so that the frame of the finish
// does not wait for it; the blob is in the store a few milliseconds later.
void storeGhostLater(int level, std::unique_ptr<GhostWriter> writer);
// Until every ghost handed to storeGhostLater is in the store.
void waitForStoredGhosts();

// The ghost object. Its parts copy the meshes and look of the live bike's
// parts of the same name, see-through; parts the bike no longer has are not
// drawn.
class GhostRider : public Component {
 public:
  // Builds "Ghost" (hidden) from a checked recording and the live bike.
  static GhostRider* spawn(std::unique_ptr<GhostReader> reader, Object* liveBike);

  // Puts every part at sample `sample` (decoding forward; an earlier sample
  // than the last shown starts over), or `alpha` of the way there from the
  // sample before it, as the live bike is drawn between its last two physics
  // steps. False once the recording has no such sample: the ghost has
  // finished.
  bool showSample(int sample, float alpha = 1);
  int samples() const { return reader_ ? reader_->samples() : 0; }

 private:
  std::unique_ptr<GhostReader> reader_;
  std::vector<Object*> parts_;
  std::vector<bool> dirty_;           // parts whose recorded values changed since last shown
  std::vector<GhostPose> from_, to_;  // each part at the sample before and at the one shown
  std::vector<bool> moved_;           // parts whose pose at the sample shown this frame changed
  int shown_ = -1;
};

// The settings panel's switch for ghosts, on a Toggle: shows the stored
// "GhostOn" (1 when none is stored) and stores each change.
class GhostSwitch : public Component {
 public:
  void awake() override;
};

}  // namespace rf::game
