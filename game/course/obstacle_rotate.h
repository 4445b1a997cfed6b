// ObstacleRotate: a part that spins about its own axis, one turn per MoveTime seconds.
#pragma once

#include "engine/core/math.h"
#include "game/course/basic_obstacle.h"

namespace Brannoc {

class ObstacleRotate : public BasicObstacle {
  BRANNOC_COMPONENT(ObstacleRotate)
 public:
  engine::Vector3 RotateAround = engine::Vector3::Up();  // the axis, in the part's local space
  float SpeedCoeff = 1;  // the part's own factor (not the level's SpeedCoefficient)

  void Init(float MoveTime, float DelayBeforeInit, float SpeedCoeff) override;
  void Update() override;
};

}  // namespace Brannoc
