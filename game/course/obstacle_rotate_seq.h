// ObstacleRotateSeq: a part that swings between two local rotations (Euler angles) and back, the
// shortest way, with pauses, looping without end (hammers, pendulums, barriers).
#pragma once

#include "engine/core/math.h"
#include "engine/tween/ease.h"
#include "game/course/basic_obstacle.h"

namespace Brannoc {

class ObstacleRotateSeq : public BasicObstacle {
  BRANNOC_COMPONENT(ObstacleRotateSeq)
 public:
  engine::Vector3 StartPos, EndPos;  // local Euler angles
  float PauseBetween = 0.5f;         // at each end
  float PauseBetweenSequences = 0;   // after each cycle
  engine::Ease EaseType = engine::Ease::UNSET;

  void Init(float MoveTime, float DelayBeforeInit, float SpeedCoeff) override;
  // The delayed set-up (scheduled by this name): builds and plays the sequence.
  void SetUpWithInvoke();
  void OnDestroy() override;
};

}  // namespace Brannoc
