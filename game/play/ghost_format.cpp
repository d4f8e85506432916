// The ghost codec (see ghost_format.h): quantizing, prediction, the range
// coder and the blob's header.
#include "game/play/ghost_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace rf::game {

namespace {

// Packs sampled part poses into a compact blob and unpacks them again. The writer rounds poses to
// integers and keeps only the changes; finishing replays these, predicts each part from its last
// two samples and range-codes the differences with adaptive bit models. The reader checks the
// header, decodes the whole payload up front with the same prediction and models, and then merely
// steps through a list of changes. Both sides must start from the same zeros and update models and
// history in the same order, because the stream has no marks by which to find its place again.
constexpr float kPositionUnit = 1024;  // per metre
constexpr int kTurnBits = 14;
constexpr std::int32_t kTurn = 1 << kTurnBits;    // angle units per turn
constexpr std::int32_t kPositionLimit = 1 << 26;  // 65 km either way
constexpr char kMagic[4] = {'R', 'F', 'G', 'H'};
constexpr int kMaxParts = 512;
constexpr int kMaxName = 255;
constexpr std::size_t kMaxChanges = 1 << 20;

// Models: one per sample, "a part that stood still moves"; per part one
// "moved unevenly" flag, then per value a zero flag, a sign and the five
// bits of the magnitude's bit length less one, as a binary tree.
constexpr int kLengthTree = 32;
// Tree nodes are numbered 1 to 31 and sit at m[2 + node], so the last one lands on index 33 of
// these 34 slots.
constexpr int kPerValue = 2 + kLengthTree;
// One flag and six values of 34 models each: 205 models a part.
constexpr int kPerPart = 1 + 6 * kPerValue;
constexpr int kProbBits = 11;
// A model holds the chance of a false bit out of 2048, so this start value means even odds.
constexpr std::uint16_t kHalf = 1 << (kProbBits - 1);
// Each coded bit moves its model a sixteenth of the way towards what was seen. The shift rounds to
// nothing near the ends, which keeps a model within 15 to 2033: neither outcome ever gets an empty
// share of the range.
constexpr int kAdapt = 4;
// The range is brought back to at least this after each step, which leaves enough precision for
// the 11-bit split in bit() and the 8-bit shift in direct().
constexpr std::uint32_t kTop = 1u << 24;

std::int32_t wrapAngle(std::int32_t a) {
  // The mask works for negative angles too, as kTurn is a power of two: -1 becomes 16383.
  return a & (kTurn - 1);
}
// An angle difference in [-kTurn/2, kTurn/2).
std::int32_t signedAngle(std::int32_t d) {
  // Takes the short way round: from 16380 to 10 the raw difference is -16370, which wraps to 14; a
  // step back from 0 to 16383 gives -1.
  d = wrapAngle(d);
  return d >= kTurn / 2 ? d - kTurn : d;
}

// atan2 to within about 1e-5 radians, far under an angle unit (4e-4): the
// recorder works it out for every moving part at every step.
float fastAtan2(float y, float x) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float hi = ax > ay ? ax : ay, lo = ax > ay ? ay : ax;
  if (!(hi > 0)) return 0;
  // The polynomial only has to cover ratios from 0 to 1; the lines after it mirror the result into
  // the right octant. For y = 2, x = 1 the ratio is 0.5, the polynomial gives about 0.464, and the
  // swap turns that into about 1.107.
  const float t = lo / hi, t2 = t * t;
  float r = ((((0.0208351f * t2 - 0.085133f) * t2 + 0.180141f) * t2 - 0.3302995f) * t2 + 0.999866f) * t;
  if (ay > ax) r = 1.5707963f - r;
  if (x < 0) r = 3.1415927f - r;
  return y < 0 ? -r : r;
}

// Euler angles (applied z, x, y, as the engine's) in angle units.
void eulerUnits(Quat q, std::int32_t* out) {
  const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // A quaternion with almost no length or with non-finite parts has no usable direction, so it is
  // recorded as no rotation.
  if (!(n > 1e-12f) || !std::isfinite(n)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const float s = 2 / n;  // the rotation matrix of a quaternion of any length
  const float r12 = s * (q.y * q.z - q.x * q.w), r02 = s * (q.x * q.z + q.y * q.w);
  const float r22 = 1 - s * (q.x * q.x + q.y * q.y), r10 = s * (q.x * q.y + q.z * q.w);
  const float r11 = 1 - s * (q.x * q.x + q.z * q.z);
  // Rounding can push the sine slightly past 1, which would put a negative number under the square
  // root below.
  const float sa = std::clamp(-r12, -1.0f, 1.0f);
  const float a = fastAtan2(sa, std::sqrt(1 - sa * sa));
  float b, g;
  // Within about a quarter of a degree of straight up or down, the terms for y and z both shrink
  // towards zero and their separate angles become noise.
  if (std::fabs(sa) < 0.99999f) {
    b = fastAtan2(r02, r22);
    g = fastAtan2(r10, r11);
  } else {  // gimbal lock: the whole turn into y
    b = fastAtan2(-s * (q.x * q.z - q.y * q.w), 1 - s * (q.y * q.y + q.z * q.z));
    g = 0;
  }
  constexpr float kUnits = kTurn / 6.2831853f;
  const float ang[3] = {a, b, g};
  // Wrapping after rounding keeps one spelling for each angle: -90 degrees rounds to -4096 and is
  // stored as 12288, so equal angles compare equal.
  for (int i = 0; i < 3; ++i) out[i] = wrapAngle(static_cast<std::int32_t>(std::lround(ang[i] * kUnits)));
}

// Bit for bit the same placement (cheaper than quantizing it again).
bool samePose(const GhostPose& a, const GhostPose& b) {
  // Comparing bits rather than floats lets a repeated NaN count as the same. Zero and minus zero
  // count as different, which only costs a needless quantizing.
  const float x[7] = {a.position.x, a.position.y, a.position.z, a.rotation.x,
                      a.rotation.y, a.rotation.z, a.rotation.w};
  const float y[7] = {b.position.x, b.position.y, b.position.z, b.rotation.x,
                      b.rotation.y, b.rotation.z, b.rotation.w};
  std::uint32_t diff = 0;
  for (int i = 0; i < 7; ++i) diff |= std::bit_cast<std::uint32_t>(x[i]) ^ std::bit_cast<std::uint32_t>(y[i]);
  return diff == 0;
}

// Assumes that the last step repeats: positions 100 then 110 predict 120, and angles 16370 then
// 16380 predict 6 after wrapping. Positions are held to the range the quantizer allows, which also
// keeps later differences well inside 32 bits. The writer and the reader both rely on this giving
// identical results.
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

// Positions differ plainly, angles by the shorter way round, so crossing the zero angle still
// costs a small number.
std::int32_t residual(const GhostQuant& q, const GhostQuant& p, int i) {
  return i < 3 ? q[i] - p[i] : signedAngle(q[i] - p[i]);
}

// Lowest byte first whatever the machine's own order; Cursor::get reads it back the same way.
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
    // Once false, `ok` stays false and later reads yield 0, so the caller can read several fields
    // and test once at the end. Testing `at` against the size guards the subtraction, which would
    // wrap if `at` were past the end.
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
    // At 1024 units per metre, 1.5 m becomes 1536 and the rounding error is at most about half a
    // millimetre.
    float v = std::round(pos[i] * kPositionUnit);
    if (!(v > -kPositionLimit)) v = -kPositionLimit;  // NaN too
    if (v > kPositionLimit) v = kPositionLimit;
    q[i] = static_cast<std::int32_t>(v);
  }
  // Elements 3 to 5 are the x, y and z angles, the order in which poseOf reads them.
  eulerUnits(p.rotation, &q[3]);
  return q;
}

GhostPose poseOf(const GhostQuant& q) {
  // Quat::euler's Ry * Rx * Rz from half angles, without its axis lengths.
  constexpr float kHalf = 3.1415927f / kTurn;
  // This kHalf is half an angle unit in radians and hides the coder's constant of the same name. A
  // quarter turn, 4096 units, gives a half angle of pi/4.
  const float hx = static_cast<float>(q[3]) * kHalf, hy = static_cast<float>(q[4]) * kHalf,
              hz = static_cast<float>(q[5]) * kHalf;
  const float sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy), sz = std::sin(hz),
              cz = std::cos(hz);
  const Quat yx{cy * sx, sy * cx, -sy * sx, cy * cx};  // Ry * Rx
  const Quat r{yx.x * cz + yx.y * sz, yx.y * cz - yx.x * sz, yx.w * sz + yx.z * cz, yx.w * cz - yx.z * sz};
  return {Vec3{static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])} *
              (1 / kPositionUnit),
          r};
}

std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t seed) {
  auto* p = static_cast<const std::uint8_t*>(data);
  std::uint64_t h = seed;
  // The XOR comes before the multiplication, as FNV-1a defines it. Swapping them would change the
  // hashes, and stored ghosts would no longer match.
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// ---------------------------------------------------------------- the coder

struct GhostWriter::Coder {
  // `low` is the bottom of the current interval and may grow a carry into bit 32. Because such a
  // carry can still change bytes already settled, the newest byte waits in `cache`, and cacheSize
  // counts it together with the 0xFF bytes queued behind it. The first byte written is a 0 from
  // the initial cache.
  std::vector<std::uint8_t> out;
  std::uint64_t low = 0;
  std::uint32_t range = 0xFFFFFFFFu;
  std::uint8_t cache = 0;
  std::uint64_t cacheSize = 1;

  void shiftLow() {
    // A top byte of 0xFF without a carry cannot be written yet, since a later carry would turn it
    // to 0 and ripple on; it is only counted. Otherwise the waiting bytes go out with the carry
    // added: a cached 0x12 and one waiting 0xFF become 0x13 and 0x00.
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
    // The lower part of the range stands for false, in proportion to p. From even odds, a false
    // raises p from 1024 to 1088 and a true lowers it to 960.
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
  // The lowest `bits` bits of value, evenly likely, up to 8 at a time.
  void direct(std::uint32_t value, int bits) {
    while (bits > 0) {
      const int n = bits < 8 ? bits : 8;
      bits -= n;
      // Taking at most 8 bits leaves the range at 65536 or more before it is scaled up again. The
      // chunks go highest first, so ten bits are sent as eight and then two.
      range >>= n;
      low += std::uint64_t{(value >> bits) & ((1u << n) - 1)} * range;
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
    // Negating as unsigned also works for the lowest 32-bit value, which has no positive
    // counterpart.
    const std::uint32_t mag = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    const int n = std::bit_width(mag);  // 1..32
    // The bit length less one is sent as five bits, highest first, each with a model picked by the
    // bits before it. For v = -5 the magnitude 5 has 3 bits, so 2 is sent as 00010 through nodes
    // 1, 2, 4, 8 and 17; direct() then adds the low bits 01.
    for (int node = 1, i = 4; i >= 0; --i) {
      const bool b = ((n - 1) >> i) & 1;
      bit(m[2 + node], b);
      node = 2 * node + (b ? 1 : 0);
    }
    if (n > 1) direct(mag, n - 1);  // the leading 1 is implied
  }
  std::vector<std::uint8_t> flushed() const {
    // Works on a copy, so the coder itself is left unchanged. Five shifts push out the waiting
    // byte and all four bytes of `low`.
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
    // Five bytes fill a four-byte code: the coder's leading 0 is shifted out at the top.
    for (int i = 0; i < 5; ++i) code = (code << 8) | byte();
  }
  bool bit(std::uint16_t& p) {
    const std::uint32_t bound = (range >> kProbBits) * p;
    bool b;
    // `code` is the distance of the coded number from the bottom of the interval, so being below
    // the bound means false. Model updates and rescaling must match Coder::bit exactly, or the
    // remaining bits decode wrongly.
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
    while (bits > 0) {
      const int n = bits < 8 ? bits : 8;
      bits -= n;
      range >>= n;
      std::uint32_t d = code / range;
      if (d >= (1u << n)) d = (1u << n) - 1;  // only damage gets here
      code -= d * range;
      v = (v << n) | d;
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
    int node = 1;
    for (int i = 0; i < 5; ++i) node = 2 * node + (bit(m[2 + node]) ? 1 : 0);
    // Five steps down the tree end at node 32 to 63, giving lengths 1 to 32. Node 34 is length 3,
    // and with the low bits 01 the magnitude is 4 + 1 = 5.
    const int n = node - 32 + 1;
    std::uint32_t mag = n > 1 ? (1u << (n - 1)) | direct(n - 1) : 1u;
    if (mag > 0x7FFFFFFFu) mag = 0x7FFFFFFFu;  // only damage gets here
    return negative ? -static_cast<std::int32_t>(mag) : static_cast<std::int32_t>(mag);
  }
};

// ---------------------------------------------------------------- writer

GhostWriter::GhostWriter(std::vector<GhostPart> parts)
    : parts_(std::move(parts)),
      lastRaw_(parts_.size(), GhostPose{Vec3{NAN, NAN, NAN}, Quat{}}),
      last_(parts_.size(), GhostQuant{}) {}
GhostWriter::~GhostWriter() = default;
GhostWriter::GhostWriter(GhostWriter&&) noexcept = default;
GhostWriter& GhostWriter::operator=(GhostWriter&&) noexcept = default;

// `poses` must hold one entry per part, in the order given to the constructor.
void GhostWriter::add(const GhostPose* poses) {
  if (full()) return;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    // A part that has not moved keeps its values without working them out again.
    if (samePose(poses[i], lastRaw_[i])) continue;
    lastRaw_[i] = poses[i];
    const GhostQuant q = quantizePose(poses[i]);
    // Movement too small to change any rounded value is not a change. As last_ starts at zeros,
    // like the reader's state, a first pose that rounds to zeros needs no entry either.
    if (q == last_[i]) continue;
    last_[i] = q;
    changes_.push_back({static_cast<std::uint32_t>(i), q});
  }
  // Pushed even when nothing moved: ends_[t] is where sample t's changes stop, and the sample
  // after it starts there.
  ends_.push_back(static_cast<std::uint32_t>(changes_.size()));
  ++samples_;
}

// Replays the recorded changes through prediction and coder without altering the writer. The
// payload is completed first because the header in front of it carries its size and hash.
std::vector<std::uint8_t> GhostWriter::finish(int level, std::uint64_t contentHash) const {
  const std::size_t n = parts_.size();
  Coder coder;
  std::vector<std::uint16_t> models(n * kPerPart, kHalf);
  std::uint16_t stillModel = kHalf;
  // All-zero history is the agreed start; decodeAll begins from the same values.
  std::vector<GhostQuant> cur(n, GhostQuant{}), last(n, GhostQuant{}), before(n, GhostQuant{});
  std::vector<std::uint8_t> still(n, 1);  // last == before: the prediction is last
  std::size_t k = 0;
  for (int t = 0; t < samples_; ++t) {
    for (; k < ends_[static_cast<std::size_t>(t)]; ++k) cur[changes_[k].part] = changes_[k].q;
    // Most parts stand still relative to their parents most of the time:
    // one flag says they all still do.
    bool stillMoves = false;
    // Only parts at rest are looked at. A part already in motion is coded in any case and has no
    // say in this flag.
    for (std::size_t i = 0; i < n && !stillMoves; ++i) stillMoves = still[i] && cur[i] != last[i];
    coder.bit(stillModel, stillMoves);
    for (std::size_t i = 0; i < n; ++i) {
      if (still[i] && !stillMoves) continue;
      const GhostQuant& q = cur[i];
      const GhostQuant p = predict(last[i], before[i]);
      std::uint16_t* m = &models[i * kPerPart];
      // Steady motion is cheap: after positions 100 and 110, a 120 with unchanged angles matches
      // the prediction and costs a single flag, while 121 sends six values, five of them zero.
      const bool even = q == p;
      coder.bit(m[0], !even);
      if (!even)
        for (int v = 0; v < 6; ++v) coder.value(m + 1 + v * kPerValue, residual(q, p, v));
      // Has to be worked out before the history shifts, since last[i] is still the previous sample
      // here. Afterwards it says whether the new `last` and `before` are equal.
      still[i] = q == last[i];
      before[i] = last[i];
      last[i] = q;
    }
  }
  const std::vector<std::uint8_t> payload = coder.flushed();
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  put32(out, static_cast<std::uint32_t>(level));
  put64(out, contentHash);
  put32(out, static_cast<std::uint32_t>(samples_));
  out.push_back(static_cast<std::uint8_t>(parts_.size()));
  out.push_back(static_cast<std::uint8_t>(parts_.size() >> 8));
  for (const GhostPart& p : parts_) {
    // The length is stored in one byte, so a longer name is cut to its first 255 bytes.
    const std::size_t len = std::min<std::size_t>(p.name.size(), kMaxName);
    out.push_back(static_cast<std::uint8_t>(len));
    out.insert(out.end(), p.name.begin(), p.name.begin() + static_cast<std::ptrdiff_t>(len));
    // A part without a parent has -1, stored as 0xFFFF; the reader gets -1 back by going through a
    // signed 16-bit value.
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

GhostReader::GhostReader(const std::vector<std::uint8_t>& blob, int level, std::uint64_t contentHash,
                         std::string& error) {
  error.clear();
  Cursor c{blob};
  const bool magic = c.has(4) && std::memcmp(blob.data(), kMagic, 4) == 0;
  c.at = 4;
  if (!magic) {
    // A blob shorter than four bytes has cleared c.ok and is reported as truncated; one with other
    // leading bytes is not a ghost at all.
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
    part.name.assign(reinterpret_cast<const char*>(blob.data() + c.at), n);
    c.at += n;
    part.parent = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.get(2)));
    // Accepts -1 or an earlier part only, which lets GhostRider::spawn look up the parent among
    // the objects it has already made.
    if (part.parent < -1 || part.parent >= i) error = "a part's parent comes after it";
    parts_.push_back(std::move(part));
  }
  const std::uint64_t payloadSize = c.get(4), payloadHash = c.get(8);
  // The first test that fails names the reason. Size and payload hash come before the level and
  // content checks, so a damaged blob is reported as damaged rather than as belonging elsewhere.
  if (!error.empty()) {
  } else if (!c.ok || blob.size() - c.at < payloadSize) {
    error = "truncated";
  } else if (blob.size() - c.at > payloadSize) {
    error = "longer than its payload";
  } else if (fnv1a(blob.data() + c.at, payloadSize) != payloadHash) {
    error = "damaged payload";
  } else if (storedLevel != level) {
    error = "a ghost of level " + std::to_string(storedLevel);
  } else if (hash != contentHash) {
    error = "recorded on another version of the level";
  } else if (samples < 1 || samples > kGhostMaxSamples || parts < 1) {
    error = "no samples";
  }
  if (!error.empty()) {
    // A rejected blob leaves no parts and no samples behind, and a set error_ makes next() return
    // false.
    parts_.clear();
    error_ = error;
    return;
  }
  samples_ = static_cast<int>(samples);
  decodeAll(blob.data() + c.at, static_cast<std::size_t>(payloadSize));
  if (!error_.empty()) {
    error = error_;
    parts_.clear();
    samples_ = 0;
    return;
  }
  rewind();
}

// Decodes every sample at once, keeping only what changes: playing the
// ghost then costs no decoding, and damage is found before the ride.
void GhostReader::decodeAll(const std::uint8_t* payload, std::size_t size) {
  const std::size_t n = parts_.size();
  Decoder d;
  d.init(payload, size);
  std::vector<std::uint16_t> models(n * kPerPart, kHalf);
  std::uint16_t stillModel = kHalf;
  std::vector<GhostQuant> last(n, GhostQuant{}), before(n, GhostQuant{});
  std::vector<std::uint8_t> still(n, 1);
  for (int t = 0; t < samples_ && !d.overrun; ++t) {
    const bool stillMoves = d.bit(stillModel);
    for (std::size_t i = 0; i < n; ++i) {
      // This and the flag read before it mirror the writer's loop: a skipped part has no bits in
      // the stream, so reading one here would shift everything after it.
      if (still[i] && !stillMoves) continue;
      std::uint16_t* m = &models[i * kPerPart];
      const bool uneven = d.bit(m[0]);
      // At rest and as predicted means the same values again, so history and change list can stay
      // as they are.
      if (!uneven && still[i]) continue;
      GhostQuant q = predict(last[i], before[i]);
      if (uneven)
        for (int v = 0; v < 6; ++v) {
          const std::int32_t r = d.value(m + 1 + v * kPerValue);
          if (v < 3) {
            const std::int64_t x = std::int64_t{q[v]} + r;
            q[v] = static_cast<std::int32_t>(x < -kPositionLimit  ? -kPositionLimit
                                             : x > kPositionLimit ? kPositionLimit
                                                                  : x);
          } else {
            // Added as unsigned because a damaged stream can yield a huge difference, and signed
            // overflow would be undefined; the mask then brings the sum back into one turn.
            q[v] = wrapAngle(
                static_cast<std::int32_t>(static_cast<std::uint32_t>(q[v]) + static_cast<std::uint32_t>(r)));
          }
        }
      still[i] = q == last[i];
      if (!still[i]) changes_.push_back({static_cast<std::uint32_t>(i), q});
      before[i] = last[i];
      last[i] = q;
    }
    ends_.push_back(static_cast<std::uint32_t>(changes_.size()));
    // Only a blob made to be so could change this much.
    if (changes_.size() > kMaxChanges) {
      error_ = "too many changes";
      return;
    }
  }
  if (d.overrun) error_ = "damaged payload";
}

// Only playback state is reset; the decoded changes stay, so starting over costs no decoding.
void GhostReader::rewind() {
  position_ = 0;
  last_.assign(parts_.size(), GhostQuant{});
  changed_.assign(parts_.size(), false);
  touched_.clear();
}

GhostReader::~GhostReader() = default;
GhostReader::GhostReader(GhostReader&&) noexcept = default;

bool GhostReader::next() {
  if (position_ >= samples_ || !error_.empty()) return false;
  // Clears just the flags set by the previous call, so a step costs as much as the parts that
  // changed, not as the whole part list.
  for (std::uint32_t i : touched_) changed_[i] = false;
  touched_.clear();
  // With ends_ of 3, 3 and 5, the first call applies changes 0 to 2, the second none, and the
  // third changes 3 and 4.
  const std::size_t from = position_ > 0 ? ends_[static_cast<std::size_t>(position_ - 1)] : 0;
  for (std::size_t k = from; k < ends_[static_cast<std::size_t>(position_)]; ++k) {
    last_[changes_[k].part] = changes_[k].q;
    changed_[changes_[k].part] = true;
    touched_.push_back(changes_[k].part);
  }
  // position_ counts the samples taken, so last_ now holds sample position_ - 1.
  // GhostRider::showSample therefore keeps stepping while the position is not above the sample it
  // wants.
  ++position_;
  return true;
}

}  // namespace rf::game
