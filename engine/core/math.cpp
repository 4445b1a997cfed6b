/*
 * Builds, blends and reads back rotations as quaternions, composes, inverts and applies 4x4
 * matrices, and converts colours between RGB and HSV. Angles come in and go out in degrees, while
 * the trigonometry inside runs on radians. EulerAngles undoes Euler by reading the entries of the
 * matrix that Rotate would build, and TRS extends Rotate with scale and translation. Nothing here
 * keeps state between calls. Degenerate input has fixed answers in places: a zero axis gives the
 * identity, a singular matrix inverts to all zeros.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Quaternions carry half the angle: 90 degrees about up gives (0, 0.707, 0, 0.707). The axis may
// have any length, but one too short to normalize yields the identity.
Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.Normalized();
  if (n.SqrMagnitude() == 0) return Identity();
  float half = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
  // q = qy * qx * qz: applied to a vector, z acts first, then x, then y.
  return AngleAxis(y, Vector3::Up()) * AngleAxis(x, Vector3::Right()) * AngleAxis(z, Vector3::Forward());
}

Vector3 Quaternion::EulerAngles() const {
  // The matrix formulas below hold only for unit length.
  Quaternion q = Normalized();
  // Rotation matrix entries needed for R = Ry * Rx * Rz.
  float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float m02 = 2 * (q.x * q.z + q.w * q.y);
  float m10 = 2 * (q.x * q.y + q.w * q.z);
  float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float m12 = 2 * (q.y * q.z - q.w * q.x);
  float m20 = 2 * (q.x * q.z - q.w * q.y);
  float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  // -m12 is the sine of the x angle; rounding can push it just past 1, where asin would return
  // NaN.
  float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  // Within about 0.26 degrees of straight up or down the cosine of x nearly vanishes, and with it
  // all four atan2 arguments used here, so y and z would be noise.
  if (std::fabs(sx) < 0.99999f) {
    ex = std::asin(sx);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: z and y turn about the same axis; put it all in y.
    ex = sx > 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
    // Only the combined turn survives: Euler(90, 30, 10) reads back as (90, 20, 0).
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  // asin covers only -90 to 90, so other x angles return as an equivalent triple: Euler(100, 0, 0)
  // reads back as about (80, 180, 180), and an x of -30 as 330.
  return {Mathf::Repeat360(ex * Mathf::Rad2Deg), Mathf::Repeat360(ey * Mathf::Rad2Deg),
          Mathf::Repeat360(ez * Mathf::Rad2Deg)};
}

// Turns z exactly onto forward; up is only a hint for the roll about it. A zero forward gives the
// identity.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SqrMagnitude() == 0) return Identity();
  Vector3 r = Vector3::Cross(up, f);
  if (r.SqrMagnitude() < 1e-12f) {
    // Up parallel to forward: pick any perpendicular right.
    r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f);
  }
  r = r.Normalized();
  // f and r are perpendicular unit vectors, so u needs no normalizing; it replaces the given up
  // from here on.
  Vector3 u = Vector3::Cross(f, r);
  // Columns of the rotation matrix are r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch solves first for a component that is at least 0.5 in size, and s is four times it,
  // so the divisions stay well away from zero. Looking along (0, 0, -1) has trace -1 and m11 = 1,
  // so the third branch runs with s = 4 and gives (0, 1, 0, 0), a half turn about y.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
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
  return q.Normalized();
}

// The shortest turn between two directions, whose lengths do not matter. A zero vector makes both
// d and c zero, which ends as the identity.
Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.Normalized(), b = to.Normalized();
  float d = Vector3::Dot(a, b);
  if (d >= 1.0f - 1e-7f) return Identity();
  // Opposite directions have a zero cross product and leave the axis open, so take one
  // perpendicular to a: from x, or from y when a lies along x.
  if (d <= -1.0f + 1e-7f) {
    Vector3 axis = Vector3::Cross(Vector3::Right(), a);
    if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // (c, 1 + d) is the wanted quaternion scaled by twice the cosine of the half angle, so
  // normalizing is enough. Right to up gives (0, 0, 1, 1), hence 90 degrees about z.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

// Expects unit quaternions, since d is used as a cosine. A t outside 0..1 carries the turn on past
// the ends.
Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = Dot(a, b);
  // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
  if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  // For rotations less than about 3.6 degrees apart sin(theta) is close to zero, so a straight
  // blend avoids dividing by it.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.Normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Same ends and path as Slerp without the trigonometry, but the turning speed varies along the
// way.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.Normalized();
}

// The absolute value treats q and -q as equal, keeping the result in 0..180. Rounding can lift d
// above 1, which acos would not accept.
float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::fabs(Dot(a.Normalized(), b.Normalized()));
  return d >= 1.0f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

// The product applies o first, then this matrix.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, c);
      r.At(row, c) = s;
    }
  return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z + At(0, 3) * v.w,
          At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z + At(1, 3) * v.w,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z + At(2, 3) * v.w,
          At(3, 0) * v.x + At(3, 1) * v.y + At(3, 2) * v.z + At(3, 3) * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = *this * Vector4(p, 1);
  // A point with w = 0 has no finite projection; its x, y and z are returned undivided.
  float w = r.w != 0 ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

// Ignores the bottom row, so it agrees with MultiplyPoint only when that row is 0, 0, 0, 1; a
// Perspective matrix needs MultiplyPoint.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
          At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
          At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z,
          At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::Transpose() const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r.At(row, c) = At(c, row);
  return r;
}

// Adjugate divided by determinant: each inv entry is a signed 3x3 cofactor, already transposed
// into place. The indices are flat positions in m.
Matrix4x4 Matrix4x4::Inverse() const {
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands the determinant from cofactors already computed.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 r;
  // The limit is absolute, so very small scales count as singular too: a uniform scale of 1e-7 has
  // determinant 1e-21 and gives the zero matrix.
  if (std::fabs(det) < 1e-20f) {
    for (float& v : r.m) v = 0;
    return r;
  }
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
  Matrix4x4 r;
  r.At(0, 3) = t.x; r.At(1, 3) = t.y; r.At(2, 3) = t.z;
  return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  // Without unit length the entries below would add scaling or skew.
  q = q.Normalized();
  Matrix4x4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.At(0, 0) = 1 - 2 * (yy + zz); r.At(0, 1) = 2 * (xy - wz);     r.At(0, 2) = 2 * (xz + wy);
  r.At(1, 0) = 2 * (xy + wz);     r.At(1, 1) = 1 - 2 * (xx + zz); r.At(1, 2) = 2 * (yz - wx);
  r.At(2, 0) = 2 * (xz - wy);     r.At(2, 1) = 2 * (yz + wx);     r.At(2, 2) = 1 - 2 * (xx + yy);
  return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
  Matrix4x4 r;
  r.At(0, 0) = s.x; r.At(1, 1) = s.y; r.At(2, 2) = s.z;
  return r;
}

// Equals Translate * Rotate * Scale without the two products: scaling the columns of the rotation
// makes the scale act first, along the object's own axes.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
  Matrix4x4 r = Rotate(q);
  for (int row = 0; row < 3; ++row) {
    r.At(row, 0) *= s.x; r.At(row, 1) *= s.y; r.At(row, 2) *= s.z;
  }
  r.At(0, 3) = t.x; r.At(1, 3) = t.y; r.At(2, 3) = t.z;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fov_y_degrees, float aspect, float n, float f) {
  Matrix4x4 r;
  // Clears the identity's diagonal; a 1 left at (3, 3) would add to w, which must be the depth
  // alone.
  for (float& v : r.m) v = 0;
  float t = 1.0f / std::tan(fov_y_degrees * Mathf::Deg2Rad * 0.5f);
  r.At(0, 0) = t / aspect;
  r.At(1, 1) = t;
  // View space looks along +z (left-handed): z_ndc = (f+n)/(f-n) - 2fn/((f-n) z).
  r.At(2, 2) = (f + n) / (f - n);
  // With n = 1 and f = 3 the row is 2z - 3; divided by z it gives -1 at the near plane and 1 at
  // the far one. n and f must differ.
  r.At(2, 3) = -2.0f * f * n / (f - n);
  // Copies view z into w, so the later divide shrinks distant points.
  r.At(3, 2) = 1.0f;
  return r;
}

// Maps each range linearly onto -1..1: l = 0 and rgt = 800 send x = 0 to -1 and x = 800 to 1. The
// two bounds of a range must differ.
Matrix4x4 Matrix4x4::Ortho(float l, float rgt, float b, float t, float n, float f) {
  Matrix4x4 r;
  r.At(0, 0) = 2 / (rgt - l); r.At(0, 3) = -(rgt + l) / (rgt - l);
  r.At(1, 1) = 2 / (t - b);   r.At(1, 3) = -(t + b) / (t - b);
  r.At(2, 2) = 2 / (f - n);   r.At(2, 3) = -(f + n) / (f - n);
  return r;
}

Hsv Color::RgbToHsv(Color c) {
  const float high = std::max({c.r, c.g, c.b});
  const float low = std::min({c.r, c.g, c.b});
  const float span = high - low;
  Hsv out;
  out.v = high;
  out.s = high > 0 ? span / high : 0;
  // Greys have no hue, and the divisions by span below would fail.
  if (span <= 0) return out;
  // The sixth of the colour wheel the largest channel opens, and the place within it.
  float sector;
  if (high == c.r) sector = (c.g - c.b) / span;
  else if (high == c.g) sector = 2 + (c.b - c.r) / span;
  else sector = 4 + (c.r - c.g) / span;
  float h = sector / 6;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
  if (h < 0) h += 1;
  // A tiny negative hue plus 1 can round to exactly 1, which is red again.
  out.h = h >= 1 ? 0 : h;
  return out;
}

Color Color::HsvToRgb(Hsv hsv, float alpha) {
  const float s = Mathf::Clamp01(hsv.s);
  const float v = Mathf::Clamp01(hsv.v);
  // Subtracting the floor wraps negatives too: -0.25 becomes 0.75. NaN or infinity becomes 0, as
  // converting it to int below would be undefined.
  float h = std::isfinite(hsv.h) ? hsv.h - std::floor(hsv.h) : 0;
  if (s <= 0) return {v, v, v, alpha};
  const float six = h * 6;
  // Rounding can make h exactly 1 and six 6; the cap keeps that in the last sector with f = 1,
  // which still yields red.
  const int sector = std::min(5, int(six));
  const float f = six - float(sector);
  // p is the lowest channel, q falls and t rises across the sector. Hue 0.25 at full s and v gives
  // sector 1 and f = 0.5, so (0.5, 1, 0).
  const float p = v * (1 - s);
  const float q = v * (1 - s * f);
  const float t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
  }
}

}  // namespace engine
