// Quaternion, Euler and matrix helpers for math.h.
#include "engine/core/math.h"

namespace rf {

// The arguments come as x, y, z but the factors stand as y, x, z. eulerAngles() solves for exactly
// this product, so reordering the factors breaks the round trip.
Quat Quat::euler(float ex, float ey, float ez) {
  return angleAxis(ey, {0, 1, 0}) * angleAxis(ex, {1, 0, 0}) * angleAxis(ez, {0, 0, 1});
}

Vec3 Quat::eulerAngles() const {
  // For R = Ry(b) Rx(a) Rz(g): R12 = -sin a, R02/R22 give b, R10/R11 give g.
  Quat q = normalized();
  float r12 = 2 * (q.y * q.z - q.x * q.w);
  float r02 = 2 * (q.x * q.z + q.y * q.w);
  float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float r10 = 2 * (q.x * q.y + q.z * q.w);
  float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  // Rounding can leave r12 slightly beyond 1 in size, and asin would then return NaN.
  float sa = clampf(-r12, -1.0f, 1.0f);
  float a = std::asin(sa);
  float b, g;
  // R02, R22, R10 and R11 all carry a factor cos a. Past 0.99999, about 89.7 degrees, they are
  // nearly zero and atan2 would return noise.
  if (std::fabs(sa) < 0.99999f) {
    b = std::atan2(r02, r22);
    g = std::atan2(r10, r11);
  } else {  // gimbal lock: put the whole turn into y
    // At a = 90 only b - g can be recovered. With g taken as 0, R00 is cos b and R20 is -sin b, so
    // euler(90, 50, 20) reads back as about (90, 30, 0).
    float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float r20 = 2 * (q.x * q.z - q.y * q.w);
    b = std::atan2(-r20, r00);
    g = 0;
  }
  return {wrap360(a * kRad2Deg), wrap360(b * kRad2Deg), wrap360(g * kRad2Deg)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  // normalized() gives zero for a vector too short to have a direction; the result is then the
  // identity.
  if (f.sqrLength() < 1e-12f) return {};
  Vec3 r = cross(up, f).normalized();
  // With up parallel to f the cross product vanishes, so world z stands in: looking straight up
  // gives r = (-1, 0, 0). If that vanishes too, f lies along z and the x axis is perpendicular to
  // it.
  if (r.sqrLength() < 1e-12f) r = cross(Vec3{0, 0, 1}, f).normalized();
  if (r.sqrLength() < 1e-12f) r = {1, 0, 0};
  Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  // The trace is 4ww - 1, so a positive one means w is above 0.5. Otherwise the largest diagonal
  // entry picks the largest of x, y and z. In each branch s is four times the chosen component,
  // which keeps the divisor away from zero: a half turn about y has trace -1 and w = 0, takes the
  // m11 branch with s = 4 and gives (0, 1, 0, 0).
  float tr = m00 + m11 + m22;
  Quat q;
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Mat4 Mat4::translation(Vec3 t) {
  Mat4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Mat4 Mat4::scaling(Vec3 s) {
  Mat4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

// Builds translation * rotation * scale: each rotation column is multiplied by its own axis scale,
// so a point is scaled first and moved last. q must be unit length, or the result gains extra
// scale.
Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
  Mat4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.at(0, 0) = (1 - 2 * (yy + zz)) * s.x;
  r.at(1, 0) = (2 * (xy + wz)) * s.x;
  r.at(2, 0) = (2 * (xz - wy)) * s.x;
  r.at(0, 1) = (2 * (xy - wz)) * s.y;
  r.at(1, 1) = (1 - 2 * (xx + zz)) * s.y;
  r.at(2, 1) = (2 * (yz + wx)) * s.y;
  r.at(0, 2) = (2 * (xz + wy)) * s.z;
  r.at(1, 2) = (2 * (yz - wx)) * s.z;
  r.at(2, 2) = (1 - 2 * (xx + yy)) * s.z;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

// Row 3 copies view z into w, so the later divide by w shrinks distant things. Depth before that
// divide is -n at z = n and f at z = f, which become -1 and 1. n and f must differ, and aspect
// must not be zero.
Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
  Mat4 r;
  float t = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
  r.m[0] = t / aspect;
  r.m[5] = t;
  r.at(2, 2) = (f + n) / (f - n);
  r.at(2, 3) = -2 * f * n / (f - n);
  r.at(3, 2) = 1;
  r.at(3, 3) = 0;
  return r;
}

// Maps each range linearly to [-1, 1]. With l = 0 and rt = 800, x is scaled by 0.0025 and shifted
// by -1, so 800 lands on 1. Opposite bounds must differ.
Mat4 Mat4::orthographic(float l, float rt, float b, float t, float n, float f) {
  Mat4 r;
  r.at(0, 0) = 2 / (rt - l);
  r.at(1, 1) = 2 / (t - b);
  r.at(2, 2) = 2 / (f - n);
  r.at(0, 3) = -(rt + l) / (rt - l);
  r.at(1, 3) = -(t + b) / (t - b);
  r.at(2, 3) = -(f + n) / (f - n);
  return r;
}

// The inverse of the camera's placement: turn back, then shift by the turned -eye. An unrotated
// camera at (0, 0, -10) puts the world origin at z = 10. rot is normalised first because inverse()
// only negates x, y and z.
Mat4 Mat4::view(Vec3 eye, Quat rot) {
  Quat inv = rot.normalized().inverse();
  Mat4 r = trs({}, inv, {1, 1, 1});
  Vec3 t = inv * -eye;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

// The product applies o first, then this matrix.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
      r.at(row, c) = s;
    }
  return r;
}

Mat4 Mat4::inverse() const {
  // Cofactor expansion (general 4x4).
  const float* a = m;
  // Receives the cofactors already transposed, so dividing by the determinant completes the
  // inverse.
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The first column of the matrix times the first row of inv gives the determinant without
  // further cofactors.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A singular matrix, such as one with a zero scale, yields the identity instead of infinities.
  // The limit is absolute: a uniform scale of 1e-7 has determinant 1e-21 and counts as singular.
  if (std::fabs(det) < 1e-20f) return r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

}  // namespace rf
