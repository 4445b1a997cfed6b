// Sweeping a collision shape along a straight path against the obstacles' colliders: whether a
// dash from where the shape stands is clear, with the obstacles as they stand now (they hold still
// while the hero dashes, so this is the dash's outcome). The level's bot taps when it is clear;
// the hero's body can check the path between two frames with it.
//
//   bool clear = IsPathClear(*hero_capsule, Vector3::Forward(), 28);
//
// Obstacle colliders are those on objects of kObstacleLayer (the obstacle templates put every
// collider that can stop the hero on it); triggers are ignored.
#pragma once

#include "engine/core/math.h"

namespace engine {
class Collider;
struct RaycastHit;
}  // namespace engine

namespace Brannoc {

inline constexpr int kObstacleLayer = 9;

// True when `shape`, swept from its current pose along `direction` by `distance`, touches no enabled
// collider on kObstacleLayer. `hit` (when given) receives the first contact of a blocked path.
bool IsPathClear(const engine::Collider& shape, engine::Vector3 direction, float distance,
                 engine::RaycastHit* hit = nullptr);

}  // namespace Brannoc
