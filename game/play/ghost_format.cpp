// The ghost codec (see ghost_format.h): quantizing, prediction, the range
// coder and the blob's header.
#include "game/play/ghost_format.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace rf::game {

namespace {

constexpr float kPositionUnit = 1024;  // per metre
constexpr int kTurnBits = 14;
constexpr std::int32_t kTurn = 1 << kTurnBits;    // angle units per turn
constexpr std::int32_t kPositionLimit = 1 << 26;  // 65 km either way
constexpr char kMagic[4] = {'R', 'F', 'G', 'H'};
constexpr int kMaxParts = 512;
constexpr int kMaxName = 255;

// Models: per part one "moved unevenly" flag, then per value a zero flag, a
// sign and the unary prefix of the magnitude's bit length.
constexpr int kPrefix = 27;
constexpr int kPerValue = 2 + kPrefix;
constexpr int kPerPart = 1 + 6 * kPerValue;
constexpr int kProbBits = 11;
constexpr std::uint16_t kHalf = 1 << (kProbBits - 1);
constexpr int kAdapt = 4;
constexpr std::uint32_t kTop = 1u << 24;

std::int32_t wrapAngle(std::int32_t a) {
  return a & (kTurn - 1);
}
// An angle difference in [-kTurn/2, kTurn/2).
std::int32_t signedAngle(std::int32_t d) {
  d = wrapAngle(d);
  return d >= kTurn / 2 ? d - kTurn : d;
}

GhostQuant predict(const GhostQuant& last, const GhostQuant& before) {
  GhostQuant p;
  for (int i = 0; i < 3; ++i) {
    const std::int64_t v = 2 * std::int64_t{last[i]} - before[i];
    p[i] = static_cast<std::int32_t>(v < -kPositionLimit  ? -kPositionLimit
                                     : v > kPositionLimit ? kPositionLimit
                                                          : v);
  }
  for (int i = 3; i < 6; ++i) p[i] = wrapAngle(2 * last[i] - before[i]);
  return p;
}

std::int32_t residual(const GhostQuant& q, const GhostQuant& p, int i) {
  return i < 3 ? q[i] - p[i] : signedAngle(q[i] - p[i]);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// Reads the header fields in order; ok turns false past the end.
struct Cursor {
  const std::vector<std::uint8_t>& b;
  std::size_t at = 0;
  bool ok = true;
  bool has(std::size_t n) {
    ok = ok && b.size() - at >= n && at <= b.size();
    return ok;
  }
  std::uint64_t get(int bytes) {
    if (!has(static_cast<std::size_t>(bytes))) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{b[at++]} << (8 * i);
    return v;
  }
};

}  // namespace

GhostQuant quantizePose(const GhostPose& p) {
  GhostQuant q;
  const float pos[3] = {p.position.x, p.position.y, p.position.z};
  for (int i = 0; i < 3; ++i) {
    float v = std::round(pos[i] * kPositionUnit);
    if (!(v > -kPositionLimit)) v = -kPositionLimit;  // NaN too
    if (v > kPositionLimit) v = kPositionLimit;
    q[i] = static_cast<std::int32_t>(v);
  }
  const Vec3 e = p.rotation.eulerAngles();
  const float ang[3] = {e.x, e.y, e.z};
  for (int i = 0; i < 3; ++i) {
    const float v = std::round(ang[i] * (kTurn / 360.0f));
    q[3 + i] = std::isfinite(v) ? wrapAngle(static_cast<std::int32_t>(v)) : 0;
  }
  return q;
}

GhostPose poseOf(const GhostQuant& q) {
  constexpr float kDegrees = 360.0f / kTurn;
  return {Vec3{static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])} *
              (1 / kPositionUnit),
          Quat::euler(static_cast<float>(q[3]) * kDegrees, static_cast<float>(q[4]) * kDegrees,
                      static_cast<float>(q[5]) * kDegrees)};
}

std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t seed) {
  auto* p = static_cast<const std::uint8_t*>(data);
  std::uint64_t h = seed;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// ---------------------------------------------------------------- the coder

struct GhostWriter::Coder {
  std::vector<std::uint8_t> out;
  std::uint64_t low = 0;
  std::uint32_t range = 0xFFFFFFFFu;
  std::uint8_t cache = 0;
  std::uint64_t cacheSize = 1;

  void shiftLow() {
    if (static_cast<std::uint32_t>(low) < 0xFF000000u || (low >> 32) != 0) {
      const auto carry = static_cast<std::uint8_t>(low >> 32);
      std::uint8_t temp = cache;
      do {
        out.push_back(static_cast<std::uint8_t>(temp + carry));
        temp = 0xFF;
      } while (--cacheSize != 0);
      cache = static_cast<std::uint8_t>(low >> 24);
    }
    ++cacheSize;
    low = (low & 0x00FFFFFFu) << 8;
  }
  void bit(std::uint16_t& p, bool b) {
    const std::uint32_t bound = (range >> kProbBits) * p;
    if (!b) {
      range = bound;
      p = static_cast<std::uint16_t>(p + (((1u << kProbBits) - p) >> kAdapt));
    } else {
      low += bound;
      range -= bound;
      p = static_cast<std::uint16_t>(p - (p >> kAdapt));
    }
    while (range < kTop) {
      range <<= 8;
      shiftLow();
    }
  }
  void direct(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      range >>= 1;
      if ((value >> i) & 1) low += range;
      while (range < kTop) {
        range <<= 8;
        shiftLow();
      }
    }
  }
  // A signed value: zero flag, sign, bit length in unary, the lower bits.
  void value(std::uint16_t* m, std::int32_t v) {
    bit(m[0], v != 0);
    if (v == 0) return;
    bit(m[1], v < 0);
    const std::uint32_t mag = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    const int n = std::bit_width(mag);  // 1..32
    for (int i = 1; i < n; ++i) bit(m[2 + std::min(i - 1, kPrefix - 1)], true);
    if (n < 32) bit(m[2 + std::min(n - 1, kPrefix - 1)], false);
    if (n > 1) direct(mag, n - 1);  // the leading 1 is implied
  }
  std::vector<std::uint8_t> flushed() const {
    Coder c = *this;
    for (int i = 0; i < 5; ++i) c.shiftLow();
    return std::move(c.out);
  }
};

struct GhostReader::Decoder {
  const std::uint8_t* in = nullptr;
  std::size_t size = 0, at = 0;
  std::uint32_t range = 0xFFFFFFFFu, code = 0;
  bool overrun = false;

  std::uint8_t byte() {
    if (at < size) return in[at++];
    // The coder's last bytes may be read a little ahead; much more is damage.
    if (++at > size + 8) overrun = true;
    return 0;
  }
  void init(const std::uint8_t* data, std::size_t n) {
    in = data;
    size = n;
    for (int i = 0; i < 5; ++i) code = (code << 8) | byte();
  }
  bool bit(std::uint16_t& p) {
    const std::uint32_t bound = (range >> kProbBits) * p;
    bool b;
    if (code < bound) {
      range = bound;
      p = static_cast<std::uint16_t>(p + (((1u << kProbBits) - p) >> kAdapt));
      b = false;
    } else {
      code -= bound;
      range -= bound;
      p = static_cast<std::uint16_t>(p - (p >> kAdapt));
      b = true;
    }
    while (range < kTop) {
      range <<= 8;
      code = (code << 8) | byte();
    }
    return b;
  }
  std::uint32_t direct(int bits) {
    std::uint32_t v = 0;
    for (int i = 0; i < bits; ++i) {
      range >>= 1;
      const bool b = code >= range;
      if (b) code -= range;
      v = (v << 1) | (b ? 1u : 0u);
      while (range < kTop) {
        range <<= 8;
        code = (code << 8) | byte();
      }
    }
    return v;
  }
  std::int32_t value(std::uint16_t* m) {
    if (!bit(m[0])) return 0;
    const bool negative = bit(m[1]);
    int n = 1;
    while (n < 32 && bit(m[2 + std::min(n - 1, kPrefix - 1)])) ++n;
    std::uint32_t mag = n > 1 ? (1u << (n - 1)) | direct(n - 1) : 1u;
    if (mag > 0x7FFFFFFFu) mag = 0x7FFFFFFFu;  // only damage gets here
    return negative ? -static_cast<std::int32_t>(mag) : static_cast<std::int32_t>(mag);
  }
};

// ---------------------------------------------------------------- writer

GhostWriter::GhostWriter(std::vector<GhostPart> parts)
    : parts_(std::move(parts)),
      lastRaw_(parts_.size(), GhostPose{Vec3{NAN, NAN, NAN}, Quat{}}),
      last_(parts_.size(), GhostQuant{}),
      before_(parts_.size(), GhostQuant{}),
      still_(parts_.size(), 1),
      models_(parts_.size() * kPerPart, kHalf),
      coder_(std::make_unique<Coder>()) {}
GhostWriter::~GhostWriter() = default;
GhostWriter::GhostWriter(GhostWriter&&) noexcept = default;
GhostWriter& GhostWriter::operator=(GhostWriter&&) noexcept = default;

void GhostWriter::add(const GhostPose* poses) {
  if (full()) return;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    // A part that has not moved keeps its values without working them out again.
    const GhostPose& raw = poses[i];
    std::uint16_t* m = &models_[i * kPerPart];
    const bool unmoved = std::memcmp(&raw, &lastRaw_[i], sizeof raw) == 0;
    if (unmoved && still_[i]) {  // most parts, most of the time
      coder_->bit(m[0], false);
      continue;
    }
    GhostQuant q = last_[i];
    if (!unmoved) {
      q = quantizePose(raw);
      lastRaw_[i] = raw;
    }
    const GhostQuant p = predict(last_[i], before_[i]);
    const bool even = q == p;
    coder_->bit(m[0], !even);
    if (!even)
      for (int v = 0; v < 6; ++v) coder_->value(m + 1 + v * kPerValue, residual(q, p, v));
    still_[i] = q == last_[i];
    before_[i] = last_[i];
    last_[i] = q;
  }
  ++samples_;
}

std::vector<std::uint8_t> GhostWriter::finish(int level, std::uint64_t contentHash) const {
  const std::vector<std::uint8_t> payload = coder_->flushed();
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  put32(out, static_cast<std::uint32_t>(level));
  put64(out, contentHash);
  put32(out, static_cast<std::uint32_t>(samples_));
  out.push_back(static_cast<std::uint8_t>(parts_.size()));
  out.push_back(static_cast<std::uint8_t>(parts_.size() >> 8));
  for (const GhostPart& p : parts_) {
    const std::size_t n = std::min<std::size_t>(p.name.size(), kMaxName);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), p.name.begin(), p.name.begin() + static_cast<std::ptrdiff_t>(n));
    const auto parent = static_cast<std::uint16_t>(static_cast<std::int16_t>(p.parent));
    out.push_back(static_cast<std::uint8_t>(parent));
    out.push_back(static_cast<std::uint8_t>(parent >> 8));
  }
  put32(out, static_cast<std::uint32_t>(payload.size()));
  put64(out, fnv1a(payload.data(), payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// ---------------------------------------------------------------- reader

GhostReader::GhostReader(std::vector<std::uint8_t> blob, int level, std::uint64_t contentHash,
                         std::string& error)
    : decoder_(std::make_unique<Decoder>()), blob_(std::move(blob)) {
  error.clear();
  Cursor c{blob_};
  const bool magic = c.has(4) && std::memcmp(blob_.data(), kMagic, 4) == 0;
  c.at = 4;
  if (!magic) {
    error = c.ok ? "not a ghost" : "truncated";
    return;
  }
  const auto storedLevel = static_cast<std::int32_t>(c.get(4));
  const std::uint64_t hash = c.get(8);
  const auto samples = static_cast<std::int64_t>(c.get(4));
  const auto parts = static_cast<int>(c.get(2));
  if (c.ok && parts > kMaxParts) error = "too many parts";
  for (int i = 0; c.ok && error.empty() && i < parts; ++i) {
    const auto n = static_cast<std::size_t>(c.get(1));
    if (!c.has(n)) break;
    GhostPart part;
    part.name.assign(reinterpret_cast<const char*>(blob_.data() + c.at), n);
    c.at += n;
    part.parent = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.get(2)));
    if (part.parent < -1 || part.parent >= i) error = "a part's parent comes after it";
    parts_.push_back(std::move(part));
  }
  const std::uint64_t payloadSize = c.get(4), payloadHash = c.get(8);
  if (!error.empty()) {
  } else if (!c.ok || blob_.size() - c.at < payloadSize) {
    error = "truncated";
  } else if (blob_.size() - c.at > payloadSize) {
    error = "longer than its payload";
  } else if (fnv1a(blob_.data() + c.at, payloadSize) != payloadHash) {
    error = "damaged payload";
  } else if (storedLevel != level) {
    error = "a ghost of level " + std::to_string(storedLevel);
  } else if (hash != contentHash) {
    error = "recorded on another version of the level";
  } else if (samples < 1 || samples > kGhostMaxSamples || parts < 1) {
    error = "no samples";
  }
  if (!error.empty()) {
    parts_.clear();
    error_ = error;
    return;
  }
  samples_ = static_cast<int>(samples);
  payloadAt_ = c.at;
  rewind();
}

void GhostReader::rewind() {
  if (!error_.empty() || parts_.empty()) return;
  position_ = 0;
  last_.assign(parts_.size(), GhostQuant{});
  before_.assign(parts_.size(), GhostQuant{});
  changed_.assign(parts_.size(), true);
  still_.assign(parts_.size(), 1);
  models_.assign(parts_.size() * kPerPart, kHalf);
  *decoder_ = Decoder{};
  decoder_->init(blob_.data() + payloadAt_, blob_.size() - payloadAt_);
}

GhostReader::~GhostReader() = default;
GhostReader::GhostReader(GhostReader&&) noexcept = default;

bool GhostReader::next() {
  if (position_ >= samples_ || !error_.empty()) return false;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    std::uint16_t* m = &models_[i * kPerPart];
    const bool uneven = decoder_->bit(m[0]);
    if (!uneven && still_[i]) {
      changed_[i] = false;
      continue;
    }
    GhostQuant q = predict(last_[i], before_[i]);
    if (uneven)
      for (int v = 0; v < 6; ++v) {
        const std::int32_t r = decoder_->value(m + 1 + v * kPerValue);
        if (v < 3) {
          const std::int64_t x = std::int64_t{q[v]} + r;
          q[v] = static_cast<std::int32_t>(x < -kPositionLimit  ? -kPositionLimit
                                           : x > kPositionLimit ? kPositionLimit
                                                                : x);
        } else {
          q[v] = wrapAngle(
              static_cast<std::int32_t>(static_cast<std::uint32_t>(q[v]) + static_cast<std::uint32_t>(r)));
        }
      }
    changed_[i] = q != last_[i];
    still_[i] = !changed_[i];
    before_[i] = last_[i];
    last_[i] = q;
  }
  if (decoder_->overrun) {
    error_ = "damaged payload";
    return false;
  }
  ++position_;
  return true;
}

}  // namespace rf::game
