// ObstacleForthBackSeq: a part that slides between two local positions and back, with pauses at
// each end and after each cycle, looping without end.
#pragma once

#include "engine/core/math.h"
#include "engine/tween/ease.h"
#include "game/course/basic_obstacle.h"

namespace Brannoc {

class ObstacleForthBackSeq : public BasicObstacle {
  BRANNOC_COMPONENT(ObstacleForthBackSeq)
 public:
  engine::Vector3 Pos1, Pos2;       // local positions: the start end and the far end
  float PauseBetween = 0;           // at each end
  float PauseBetweenSequences = 0;  // after each cycle
  engine::Ease EaseType = engine::Ease::IN_OUT_SINE;

  void Init(float MoveTime, float DelayBeforeInit, float SpeedCoeff) override;
  // The delayed set-up (scheduled by this name): builds and plays the sequence.
  void SetUpWithInvoke();
  void OnDestroy() override;
};

}  // namespace Brannoc
