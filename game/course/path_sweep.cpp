/*
 * Tests a straight path with one shape cast that sees only colliders on the obstacle layer.
 */
#include "game/course/path_sweep.h"

#include "engine/physics/physics.h"

namespace Brannoc {

bool IsPathClear(const engine::Collider& shape, engine::Vector3 direction, float distance, engine::RaycastHit* hit) {
  // No travel counts as clear, and `hit` is left untouched.
  if (distance <= 0) return true;
  engine::QueryFilter obstacles;
  obstacles.LayerMask = 1u << kObstacleLayer;
  obstacles.Triggers = engine::QueryTriggers::IGNORE;
  return !engine::Physics::ColliderCast(shape, direction, distance, hit, obstacles);
}

}  // namespace Brannoc
