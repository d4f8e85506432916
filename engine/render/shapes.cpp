// Procedural mesh shapes gathered by ShapeBuilder (see shapes.h).
#include "engine/render/shapes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rf {

// Turns parametric shapes into one shared pool of vertices and triangle indices. Shapes work out
// positions and normals in authoring space, mostly as rows and columns handed to a common grid
// helper, while boxes, tyres and rings lay out their own vertices and quads. Points pass through
// the current placement at the moment they are stored, so a placement must be set before the shape
// it is meant for. Indices count from the start of the pool, so shapes can follow one another
// until the pool is moved out into a mesh.
Vec3 ShapePlacement::point(Vec3 p) const {
  return rotation * Vec3{p.x * scale.x, p.y * scale.y, p.z * scale.z} + position;
}

// The rotation is applied as it stands, since turning a surface turns its normal alike. The result
// is normalised again because the division changes its length. No component of the scale may be
// zero.
Vec3 ShapePlacement::normal(Vec3 n) const {
  // Normals scale by the inverse of the placement's scale.
  return (rotation * Vec3{n.x / scale.x, n.y / scale.y, n.z / scale.z}).normalized();
}

ShapePlacement ShapePlacement::inverseOf(Quat rotation, Vec3 position) {
  const Quat inv = rotation.normalized().inverse();
  // Solving p' = R * p + position for p turns the offset as well as the point, hence inv *
  // -position. With no rotation and position {2, 0, 0} the inverse simply moves by {-2, 0, 0}.
  return {inv, inv * -position};
}

// The results satisfy cross(u, v) = axis direction, so an angle running from u towards v goes
// counter-clockwise seen from the axis tip. The shapes rely on this for outward winding. For axis
// {0, 0, 1} it gives u = {1, 0, 0} and v = {0, 1, 0}.
void perpendiculars(Vec3 axis, Vec3& u, Vec3& v) {
  const Vec3 a = axis.normalized();
  // A helper nearly parallel to the axis would make the cross product vanish, so axes close to y
  // use x instead.
  const Vec3 helper = std::fabs(a.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  u = cross(helper, a).normalized();
  v = cross(a, u);
}

// The placement is baked in here, so a later change of placement leaves stored vertices alone. The
// returned index is what triangles refer to.
uint32_t ShapeBuilder::vertex(Vec3 p, Vec3 n, Vec2 uv) {
  vertices_.push_back({placement_.point(p), placement_.normal(n), uv});
  return static_cast<uint32_t>(vertices_.size() - 1);
}

void ShapeBuilder::triangle(uint32_t a, uint32_t b, uint32_t c) {
  indices_.insert(indices_.end(), {a, b, c});
}

// The corners must run round the outline in order. Both halves share the diagonal a-c and keep the
// same winding.
void ShapeBuilder::quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  triangle(a, b, c);
  triangle(a, c, d);
}

template <class F>
void ShapeBuilder::grid(int rows, int cols, bool wrap, F at) {
  // at(row, col, position, normal) fills one vertex. Columns go
  // counter-clockwise seen from where rows grow, so the quads face outwards.
  const uint32_t first = static_cast<uint32_t>(vertices_.size());
  // A wrapped grid needs no duplicate last column: 2 rows by 3 wrapped columns make 3 * 3 = 9
  // vertices and 6 quads, against 12 vertices when unwrapped.
  const int colVerts = wrap ? cols : cols + 1;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c < colVerts; ++c) {
      Vec3 p, n;
      at(r, c, p, n);
      vertex(p, n,
             {static_cast<float>(c) / static_cast<float>(cols),
              static_cast<float>(r) / static_cast<float>(rows)});
    }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // With cols = 3 and wrap, column 2 joins back to column 0.
      const int c1 = wrap ? (c + 1) % cols : c + 1;
      // Vertices were stored row by row, so the index is the row times the row length plus the
      // column, counted from this grid's first vertex.
      auto id = [&](int rr, int cc) { return first + static_cast<uint32_t>(rr * colVerts + cc); };
      quad(id(r, c), id(r, c1), id(r + 1, c1), id(r + 1, c));
    }
}

void ShapeBuilder::tube(const std::vector<Vec3>& path, float radius, int sides, bool caps) {
  tube(path, std::vector<float>(path.size(), radius), sides, caps);
}

// Each path point becomes one ring of vertices, placed by a frame (tangent, u, v) at that point.
// Both argument checks run before anything is stored, so a throw leaves the builder as it was.
void ShapeBuilder::tube(const std::vector<Vec3>& path, const std::vector<float>& radii, int sides,
                        bool caps) {
  if (path.size() < 2) throw std::invalid_argument("tube: needs at least two points");
  if (radii.size() != path.size()) throw std::invalid_argument("tube: needs one radius per point");
  sides = std::max(3, sides);
  const int n = static_cast<int>(path.size());
  // Tangents (bends take the mean of both directions) and a frame carried
  // along the path without twisting.
  std::vector<Vec3> tangent(path.size()), u(path.size()), v(path.size());
  for (int i = 0; i < n; ++i) {
    Vec3 in = i > 0 ? (path[i] - path[i - 1]).normalized() : Vec3{};
    Vec3 out = i + 1 < n ? (path[i + 1] - path[i]).normalized() : Vec3{};
    // At either end one direction is zero, so the sum is the other one. At a right-angle bend from
    // {1, 0, 0} to {0, 1, 0} the tangent is {0.707, 0.707, 0}. The next line handles a path that
    // doubles straight back, where the sum cancels.
    Vec3 t = (in + out).normalized();
    tangent[i] = t.sqrLength() > 0 ? t : (in.sqrLength() > 0 ? in : out);
  }
  perpendiculars(tangent[0], u[0], v[0]);
  for (int i = 1; i < n; ++i) {
    // Removing the part of the previous u that lies along the new tangent keeps column c on the
    // same side of the tube from ring to ring. A fresh frame per point could jump and twist the
    // quads.
    Vec3 uu = u[i - 1] - tangent[i] * dot(u[i - 1], tangent[i]);
    // When the old u lies almost along the new tangent, nothing usable is left of it and the frame
    // starts afresh.
    if (uu.sqrLength() < 1e-8f) perpendiculars(tangent[i], uu, v[i]);
    u[i] = uu.normalized();
    // The same handedness as perpendiculars() gives, which keeps the columns counter-clockwise and
    // the faces outward.
    v[i] = cross(tangent[i], u[i]);
  }
  auto around = [&](int i, int c) {
    const float a = 2 * kPi * static_cast<float>(c) / static_cast<float>(sides);
    return u[i] * std::cos(a) + v[i] * std::sin(a);
  };
  grid(n - 1, sides, true, [&](int r, int c, Vec3& p, Vec3& nn) {
    // The normal is purely radial, also where the radii differ from point to point.
    nn = around(r, c);
    p = path[r] + nn * radii[r];
  });
  if (!caps) return;
  // The caps store their own copies of the rim, because the wall's vertices carry radial normals
  // and a flat end needs the tangent. With 10 sides a cap adds 11 vertices and 10 triangles.
  for (int end = 0; end < 2; ++end) {
    const int i = end == 0 ? 0 : n - 1;
    const Vec3 nn = end == 0 ? -tangent[i] : tangent[i];
    const uint32_t centre = vertex(path[i], nn);
    const uint32_t first = static_cast<uint32_t>(vertices_.size());
    for (int c = 0; c < sides; ++c) vertex(path[i] + around(i, c) * radii[i], nn);
    for (int c = 0; c < sides; ++c) {
      const uint32_t a = first + static_cast<uint32_t>(c), b = first + static_cast<uint32_t>((c + 1) % sides);
      // The start cap faces back along the path, so its winding is the reverse of the end cap's.
      if (end == 0)
        triangle(centre, b, a);
      else
        triangle(centre, a, b);
    }
  }
}

void ShapeBuilder::capsule(Vec3 a, Vec3 b, float ra, float rb, int sides, int rings) {
  const Vec3 axis = b - a;
  const float len = axis.length();
  // Too short to give an axis direction, so the shape becomes a sphere of radius ra and rb is not
  // used.
  if (len < 1e-6f) {
    ellipsoid(a, {ra, ra, ra}, {}, sides, rings * 2);
    return;
  }
  const Vec3 t = axis / len;
  Vec3 u, v;
  perpendiculars(t, u, v);
  // Half sphere at a (latitude -90..0), the tapered side, half sphere at b.
  // One grid of rows from the tip at a to the tip at b.
  rings = std::max(2, rings);
  // The equator appears twice, once round a and once round b, and the quads between those two rows
  // form the side. With rings = 4 there are 9 quad rows: vertex rows 4 and 5 both get k = 4
  // (latitude 0), and row 9 gets k = 8, the tip at b.
  const int rows = 2 * rings + 1;
  grid(rows, sides, true, [&](int r, int c, Vec3& p, Vec3& n) {
    const float az = 2 * kPi * static_cast<float>(c) / static_cast<float>(sides);
    const Vec3 radial = u * std::cos(az) + v * std::sin(az);
    const bool atA = r <= rings;
    const int k = atA ? r : r - 1;  // 0..2*rings over both halves
    const float lat = -kPi / 2 + kPi * static_cast<float>(k) / static_cast<float>(2 * rings);
    const float rad = atA ? ra : rb;
    const Vec3 centre = atA ? a : b;
    // The tips use the axis itself, since cos(±90°) in floats is not exactly zero and the columns
    // would not quite meet.
    n = k == 0 ? -t : k == 2 * rings ? t : radial * std::cos(lat) + t * std::sin(lat);
    p = centre + n * rad;
  });
}

void ShapeBuilder::lathe(const std::vector<Vec2>& profile, Vec3 origin, Vec3 axis, int sides) {
  if (profile.size() < 2) throw std::invalid_argument("lathe: needs at least two profile points");
  const Vec3 t = axis.normalized();
  Vec3 u, v;
  perpendiculars(t, u, v);
  const int n = static_cast<int>(profile.size());
  grid(n - 1, sides, true, [&](int r, int c, Vec3& p, Vec3& nn) {
    const float az = 2 * kPi * static_cast<float>(c) / static_cast<float>(sides);
    const Vec3 radial = u * std::cos(az) + v * std::sin(az);
    // The profile's slope from its neighbours: the normal is (dh, -dr).
    const Vec2 prev = profile[static_cast<size_t>(std::max(0, r - 1))];
    // The neighbour index is held at the ends, so the first and last points take their slope from
    // one side.
    const Vec2 next = profile[static_cast<size_t>(std::min(n - 1, r + 1))];
    const float dr = next.x - prev.x, dh = next.y - prev.y;
    const Vec2 q = profile[static_cast<size_t>(r)];
    p = origin + t * q.y + radial * q.x;
    // A straight wall (dr = 0, dh = 1) gives the radial direction; a cone narrowing upwards (dr =
    // -1, dh = 1) gives radial + t. A profile that runs down the axis turns the normal towards it,
    // which is how a closed profile gets its inner surface.
    nn = (radial * dh - t * dr).normalized();
    // Happens when both neighbours are the same point and there is no slope to follow.
    if (nn.sqrLength() == 0) nn = radial;
  });
}

void ShapeBuilder::ellipsoid(Vec3 centre, Vec3 radii, Quat rotation, int segments, int rings) {
  grid(rings, segments, true, [&](int r, int c, Vec3& p, Vec3& n) {
    const float lat = -kPi / 2 + kPi * static_cast<float>(r) / static_cast<float>(rings);
    const float az = 2 * kPi * static_cast<float>(c) / static_cast<float>(segments);
    // Longitude turns about y, counter-clockwise seen from +y (rows grow up);
    // the poles are exact points.
    const float cl = r == 0 || r == rings ? 0 : std::cos(lat);
    const Vec3 s{cl * std::cos(az), r == 0 ? -1 : r == rings ? 1 : std::sin(lat), -cl * std::sin(az)};
    p = centre + rotation * Vec3{s.x * radii.x, s.y * radii.y, s.z * radii.z};
    // Dividing by the radii tilts the normal away from the long axis: for radii {2, 1, 1} and s =
    // {0.707, 0.707, 0} it points along {0.354, 0.707, 0}. No radius may be zero.
    n = (rotation * Vec3{s.x / radii.x, s.y / radii.y, s.z / radii.z}).normalized();
  });
}

void ShapeBuilder::box(Vec3 centre, Vec3 half, Quat rotation) {
  static const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Each face has four vertices of its own, 24 in total, so the edges stay sharp.
  for (const Vec3& n : normals) {
    Vec3 a, b;
    perpendiculars(n, a, b);
    auto corner = [&](float sa, float sb) {
      // A corner of the cube from -1 to 1, stretched by the half extents afterwards. For n = +z,
      // corner(1, -1) is {1, -1, 1}, which half {2, 1, 3} turns into {2, -1, 3}.
      const Vec3 local = n + a * sa + b * sb;
      return centre + rotation * Vec3{local.x * half.x, local.y * half.y, local.z * half.z};
    };
    const Vec3 wn = rotation * n;
    const uint32_t i0 = vertex(corner(-1, -1), wn, {0, 0});
    const uint32_t i1 = vertex(corner(1, -1), wn, {1, 0});
    const uint32_t i2 = vertex(corner(1, 1), wn, {1, 1});
    const uint32_t i3 = vertex(corner(-1, 1), wn, {0, 1});
    quad(i0, i1, i2, i3);
  }
}

void ShapeBuilder::tyre(Vec3 centre, Vec3 axis, float outer, float halfWidth, float height, int knobs) {
  const Vec3 t = axis.normalized();
  Vec3 u, v;
  perpendiculars(t, u, v);
  knobs = std::max(4, knobs);
  // Four columns per block let each pair of columns be raised or left low. The default 28 knobs
  // give 112 columns, and 10 section steps give 11 rows, so 1232 vertices.
  const int perKnob = 4, around = knobs * perKnob, section = 10;
  // Seat, carcass and knob add up to outer, so raised blocks in the middle of the tread reach
  // exactly that radius. A height of 0.06 gives a knob of 0.015 and a carcass of 0.045.
  const float knob = std::min(0.022f, height * 0.25f);  // tread block height
  const float carcass = height - knob;
  const float seat = outer - height;  // where the tyre meets the rim
  // The section, row by row from the inner edge on the -axis side round the
  // tread to the inner edge on the +axis side.
  auto at = [&](int r, int c) {
    const float b = -kPi / 2 + kPi * static_cast<float>(r) / static_cast<float>(section);  // -90..90 deg
    const float az = 2 * kPi * static_cast<float>(c) / static_cast<float>(around);
    const Vec3 radial = u * std::cos(az) + v * std::sin(az);
    // A rounded square section: a tall balloon with flattish sidewalls.
    const float cb = std::cos(b), sb = std::sin(b);
    const float sq = 0.6f;
    // An exponent below 1 pushes values towards 1 (0.5 becomes about 0.66), which squares the
    // section. The power is taken of the absolute value and the sign put back, since pow of a
    // negative base with a fractional exponent is NaN.
    const float cr = std::copysign(std::pow(std::fabs(cb), sq), cb);
    const float sr = std::copysign(std::pow(std::fabs(sb), sq), sb);
    float radius = seat + carcass * cr;
    // The sidewalls come in to the rim's width at the bead.
    const float side = sr * halfWidth * (0.7f + 0.3f * std::min(1.0f, cb * 3));
    // Tread blocks: a centre row and two shoulder rows, staggered by half
    // a block; the shoulders wrap round onto the sidewall.
    const int k = c % perKnob;
    const int shift = (c / perKnob) % 2;
    // With 10 steps only row 5 counts as the centre; rows 2 to 4 and 6 to 8 are shoulders.
    // Changing the section count or the exponent moves these bands.
    const bool centreRow = std::fabs(sr) < 0.45f;
    const bool shoulder = std::fabs(sr) >= 0.45f && std::fabs(sr) < 0.97f && cb > 0.05f;
    const bool onA = k == 1 || k == 2;
    const bool onB = k == 3 || k == 0;
    if (centreRow && (shift ? onB : onA)) radius += knob;
    // In a given column the shoulders are raised where the centre is low. At 10 steps cb is at
    // least 0.588 on the shoulders, so the factor stays 1; a finer section would bring the fade
    // into play.
    if (shoulder && (shift ? onA : onB)) radius += knob * std::min(1.0f, cb * 2.5f);
    return centre + radial * radius + t * side;
  };
  // Away from the middle of the section under a point: the section is
  // convex, so this tells outside from inside.
  auto outwards = [&](Vec3 p) {
    const Vec3 d = p - centre;
    const Vec3 radial = (d - t * dot(d, t)).normalized();
    return p - (centre + radial * (seat + carcass * 0.3f));
  };
  const uint32_t first = static_cast<uint32_t>(vertices_.size());
  // Positions first, then normals from the grid's neighbours (the knobs'
  // faces shade with their own slopes).
  std::vector<Vec3> pos(static_cast<size_t>((section + 1) * around));
  for (int r = 0; r <= section; ++r)
    for (int c = 0; c < around; ++c) pos[static_cast<size_t>(r * around + c)] = at(r, c);
  auto P = [&](int r, int c) {
    r = std::clamp(r, 0, section);
    // C++ keeps the sign in %, so column -1 needs the added turn: with 112 columns it becomes 111.
    c = (c % around + around) % around;
    return pos[static_cast<size_t>(r * around + c)];
  };
  for (int r = 0; r <= section; ++r)
    for (int c = 0; c < around; ++c) {
      // Differences across both neighbours; on the edge rows the clamp makes this one-sided.
      const Vec3 dr = P(r + 1, c) - P(r - 1, c);
      const Vec3 dc = P(r, c + 1) - P(r, c - 1);
      Vec3 n = cross(dc, dr).normalized();
      if (dot(n, outwards(P(r, c))) < 0) n = -n;
      vertex(P(r, c), n,
             {static_cast<float>(c) / static_cast<float>(around), static_cast<float>(r) / section});
    }
  for (int r = 0; r < section; ++r)
    for (int c = 0; c < around; ++c) {
      auto id = [&](int rr, int cc) { return first + static_cast<uint32_t>(rr * around + (cc % around)); };
      // Wound so the faces look outwards (checked against the normal).
      const Vec3 fn = cross(P(r, c + 1) - P(r, c), P(r + 1, c) - P(r, c));
      if (dot(fn, outwards(P(r, c))) >= 0)
        quad(id(r, c), id(r, c + 1), id(r + 1, c + 1), id(r + 1, c));
      else
        quad(id(r, c), id(r + 1, c), id(r + 1, c + 1), id(r, c + 1));
    }
}

void ShapeBuilder::ring(Vec3 centre, Vec3 axis, float inner, float outer, float halfThickness, int segments,
                        int teeth) {
  const Vec3 t = axis.normalized();
  Vec3 u, v;
  perpendiculars(t, u, v);
  // Teeth take four columns each and override segments.
  const int n = teeth > 0 ? teeth * 4 : std::max(6, segments);
  const float depth = (outer - inner) * 0.3f;
  auto radial = [&](int c) {
    const float az = 2 * kPi * static_cast<float>(c) / static_cast<float>(n);
    return u * std::cos(az) + v * std::sin(az);
  };
  // Columns 0 and 1 of a tooth sit at the tip and 2 and 3 at the root. With inner 0.05 and outer
  // 0.1 the root lies at 0.085.
  auto outerAt = [&](int c) { return teeth > 0 && (c % 4) >= 2 ? outer - depth : outer; };
  // The two flat faces, stored as inner and outer pairs (2c and 2c + 1). The walls below repeat
  // these positions with radial normals to keep the edges sharp.
  for (int side = -1; side <= 1; side += 2) {
    const Vec3 nn = t * static_cast<float>(side);
    const Vec3 off = t * (halfThickness * static_cast<float>(side));
    const uint32_t first = static_cast<uint32_t>(vertices_.size());
    for (int c = 0; c < n; ++c) {
      vertex(centre + off + radial(c) * inner, nn);
      vertex(centre + off + radial(c) * outerAt(c), nn);
    }
    for (int c = 0; c < n; ++c) {
      const uint32_t a = first + static_cast<uint32_t>(2 * c),
                     b = first + static_cast<uint32_t>(2 * ((c + 1) % n));
      if (side > 0)
        quad(a, a + 1, b + 1, b);
      else
        quad(a, b, b + 1, a + 1);
    }
  }
  // The outer and inner walls.
  for (int wall = 0; wall < 2; ++wall) {
    const uint32_t first = static_cast<uint32_t>(vertices_.size());
    for (int c = 0; c < n; ++c) {
      const float r = wall == 0 ? outerAt(c) : inner;
      const Vec3 nn = wall == 0 ? radial(c) : -radial(c);
      vertex(centre + radial(c) * r - t * halfThickness, nn);
      vertex(centre + radial(c) * r + t * halfThickness, nn);
    }
    for (int c = 0; c < n; ++c) {
      const uint32_t a = first + static_cast<uint32_t>(2 * c),
                     b = first + static_cast<uint32_t>(2 * ((c + 1) % n));
      if (wall == 0)
        quad(a, b, b + 1, a + 1);
      else
        quad(a, a + 1, b + 1, b);
    }
  }
}

void ShapeBuilder::spokedRim(Vec3 centre, Vec3 axis, float rimRadius, float rimHalfWidth, float hubRadius,
                             float hubHalfWidth, int spokes) {
  const Vec3 t = axis.normalized();
  Vec3 u, v;
  perpendiculars(t, u, v);
  // The hoop: a channel section turned about the axis.
  const float w = rimHalfWidth, r0 = rimRadius - 0.022f, r1 = rimRadius + 0.006f;
  // The profile ends where it began, so the hoop is a closed channel whose last stretch runs back
  // along the inside.
  lathe({{r0, -w * 0.8f},
         {r1, -w},
         {r1 + 0.004f, -w * 0.85f},
         {r1 - 0.01f, 0},
         {r1 + 0.004f, w * 0.85f},
         {r1, w},
         {r0, w * 0.8f},
         {r0 - 0.004f, 0},
         {r0, -w * 0.8f}},
        centre, t, 40);
  // The hub with its two spoke flanges.
  const float h = hubHalfWidth, hr = hubRadius;
  lathe({{0, -h},
         {hr * 0.55f, -h},
         {hr, -h * 0.85f},
         {hr, -h * 0.6f},
         {hr * 0.6f, -h * 0.5f},
         {hr * 0.6f, h * 0.5f},
         {hr, h * 0.6f},
         {hr, h * 0.85f},
         {hr * 0.55f, h},
         {0, h}},
        centre, t, 16);
  // Spokes from alternate flanges, each crossing its neighbours (tangential
  // lacing), to the hoop's middle.
  spokes = std::max(4, spokes - spokes % 2);
  for (int i = 0; i < spokes; ++i) {
    const float side = i % 2 == 0 ? 1.0f : -1.0f;
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(spokes);
    // The side changes with each spoke and the lean with each pair, so neighbouring spokes on one
    // flange lean opposite ways by 0.42 radians, about 24 degrees.
    const float lead = ((i / 2) % 2 == 0 ? 1.0f : -1.0f) * 0.42f;
    const Vec3 from = centre + (u * std::cos(a) + v * std::sin(a)) * (hr * 0.92f) + t * (side * h * 0.72f);
    const Vec3 to =
        centre + (u * std::cos(a + lead) + v * std::sin(a + lead)) * (r0 - 0.002f) + t * (side * 0.004f);
    // No caps: the hub end starts inside the flange, and the outer end at r0 - 0.002 lies beyond
    // the hoop's inner dip at r0 - 0.004.
    tube({from, to}, 0.0055f, 4, false);
  }
}

std::shared_ptr<Mesh> ShapeBuilder::build() {
  auto mesh = std::make_shared<Mesh>(std::move(vertices_), std::move(indices_));
  // Moved-from vectors are valid but their contents are unspecified, so they are cleared for the
  // next mesh. The placement is kept.
  vertices_.clear();
  indices_.clear();
  return mesh;
}

}  // namespace rf
