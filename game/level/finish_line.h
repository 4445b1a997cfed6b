// FinishLine: the breakable prop after the last obstacle. When the hero runs through it, its
// pieces are blown apart from StartPos (nearer pieces harder); a restored finish line puts every
// piece back where it stood before its very first break and returns to the pool.
//
//   finish->BreakFinishLine();     // only while its box collider is on
//   finish->DisableFinishLine();   // after a break: pieces back, collider on, back to the pool
#pragma once

#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class BoxCollider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace Brannoc {

class FinishLine : public engine::Component {
  BRANNOC_COMPONENT(FinishLine)
 public:
  engine::Ref<engine::Transform> StartPos;
  std::vector<engine::Ref<engine::Rigidbody>> RBs;
  float ForceCoeff = 1;
  engine::Vector3 AddedDirection;
  engine::Vector3 TorqueVector;
  bool UseGravity = true;
  engine::Ref<engine::BoxCollider> BoxCollider;
  std::optional<std::vector<engine::Vector3>> positions;
  bool IsInit = false;

  void BreakFinishLine();
  void DisableFinishLine();
};

}  // namespace Brannoc
