// Internal to engine/physics (included by its .cpp files only, so that Bullet's headers stay out of
// every header other modules see): conversions between the engine's types and Bullet's, and the
// tags that tell bodies from colliders in Bullet's user data.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace engine::physics_detail {

static_assert(sizeof(btScalar) == sizeof(float), "the engine hands Bullet single-precision values");

inline btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 Ev(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion Eq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform Bt(const Pose& p) { return btTransform(Bt(p.Rotation), Bt(p.Position)); }
inline Pose Ep(const btTransform& t) { return {Ev(t.getOrigin()), Eq(t.getRotation())}; }

enum Tag { TAG_BODY = 1, TAG_COLLIDER = 2 };

inline Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

inline bool Near(Vector3 a, Vector3 b, float eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

template <class T>
void EraseValue(std::vector<T>& v, const T& value) {
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

}  // namespace engine::physics_detail
