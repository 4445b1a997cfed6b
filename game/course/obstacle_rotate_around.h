// ObstacleRotateAround: a part that rolls along the road's cross axis from pivot to pivot (a
// cube tipping over its edges): it pauses, turns `Degrees` about the current pivot (about the world
// forward axis), snaps to the next pivot's angle and pauses again. Leaving XBounds wraps it to the
// other side.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"
#include "game/course/basic_obstacle.h"

namespace Brannoc {

class ObstacleRotateAround : public BasicObstacle {
  BRANNOC_COMPONENT(ObstacleRotateAround)
 public:
  float Degrees = 0;                                   // one roll
  std::vector<engine::Ref<engine::Transform>> PivotPoints;
  float PauseBetween = 0.5f;                           // seconds between rolls
  engine::Vector2 XBounds;                             // local x: low (x), high (y)
  int CurrPivotIdx = -1;
  engine::Ref<engine::Transform> CurrentPivot;
  float CurrentPauseTime = 0;
  float CurrentAngle = 0;

  void Init(float MoveTime, float DelayBeforeInit, float SpeedCoeff) override;
  void Update() override;

 private:
  void TakeNextPivot();
};

}  // namespace Brannoc
