// The stored form of a ghost: the drawn poses of the bike's and rider's
// parts, one sample per physics step, compressed.
//
// A ghost is a tree of parts (the bike's objects that carry or hold a drawn
// mesh), each sampled as its placement relative to its parent part (the
// first part, the bike's root, in the world): position in 1/1024 m, Euler
// angles (degrees, applied z, x, y) in 1/16384 of a turn. Each value is
// predicted from its two previous samples (constant speed) and only the
// difference is coded, by an adaptive binary range coder with one model per
// part and value, so a part that stands still or turns at an even rate costs
// next to nothing. Everything after quantizing is integer arithmetic: a
// ghost decodes to the same samples on every machine and build.
//
// Blob layout (little-endian), format kGhostFormat:
//   "RFGH", u32 level number, u64 level content hash, u32 samples,
//   u16 parts, per part: u8 name length, name, i16 parent (-1: none),
//   u32 payload bytes, u64 FNV-1a of the payload, payload.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace rf::game {

inline constexpr int kGhostFormat = 1;
// Samples per second: one per physics step.
inline constexpr float kGhostRate = 50;
// At most 20 minutes of riding are kept.
inline constexpr int kGhostMaxSamples = 60000;

struct GhostPart {
  std::string name;
  int parent = -1;  // index of an earlier part; -1 for the root
};

// A part's placement relative to its parent part.
struct GhostPose {
  Vec3 position;
  Quat rotation;
};

// Six quantized values: position x, y, z, then Euler angles x, y, z.
using GhostQuant = std::array<std::int32_t, 6>;
GhostQuant quantizePose(const GhostPose& p);
GhostPose poseOf(const GhostQuant& q);

// FNV-1a, 64 bits.
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t seed = 14695981039346656037ull);

// A part's new values at a sample.
struct GhostChange {
  std::uint32_t part = 0;
  GhostQuant q{};
};

// Records a run: add() keeps only the parts whose values changed, cheap
// enough for every physics step; finish() does the coding (off the main
// thread in the game: a 100 s run takes a few milliseconds).
class GhostWriter {
 public:
  explicit GhostWriter(std::vector<GhostPart> parts);
  ~GhostWriter();
  GhostWriter(GhostWriter&&) noexcept;
  GhostWriter& operator=(GhostWriter&&) noexcept;

  const std::vector<GhostPart>& parts() const { return parts_; }
  int samples() const { return samples_; }
  bool full() const { return samples_ >= kGhostMaxSamples; }
  // One sample: a pose for every part, in part order. Ignored once full().
  void add(const GhostPose* poses);
  // The blob of everything added so far.
  std::vector<std::uint8_t> finish(int level, std::uint64_t contentHash) const;

 private:
  struct Coder;
  std::vector<GhostPart> parts_;
  std::vector<GhostPose> lastRaw_;
  std::vector<GhostQuant> last_;
  std::deque<GhostChange> changes_;
  std::deque<std::uint32_t> ends_;  // per sample, the end of its changes
  int samples_ = 0;
};

// Plays a blob: checked and decoded whole when made, then walked sample by
// sample.
class GhostReader {
 public:
  // Checks and decodes a blob: empty `error` when it can be played, else
  // why not ("truncated", "a ghost of level 4", ...).
  GhostReader(const std::vector<std::uint8_t>& blob, int level, std::uint64_t contentHash,
              std::string& error);
  ~GhostReader();
  GhostReader(GhostReader&&) noexcept;

  const std::vector<GhostPart>& parts() const { return parts_; }
  int samples() const { return samples_; }
  // Samples played so far; the current one is position() - 1.
  int position() const { return position_; }
  // Moves to the next sample; false at the end.
  bool next();
  const std::vector<GhostQuant>& current() const { return last_; }
  // Which parts changed with the last next().
  const std::vector<bool>& changed() const { return changed_; }
  const std::string& error() const { return error_; }
  // Back before the first sample.
  void rewind();

 private:
  struct Decoder;
  void decodeAll(const std::uint8_t* payload, std::size_t size);
  std::vector<GhostPart> parts_;
  std::vector<GhostQuant> last_;
  std::vector<bool> changed_;
  std::vector<std::uint32_t> touched_;
  std::vector<GhostChange> changes_;
  std::vector<std::uint32_t> ends_;
  int samples_ = 0, position_ = 0;
  std::string error_;
};

}  // namespace rf::game
