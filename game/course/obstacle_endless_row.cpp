/*
 * Drives a row of parts as one, handing the same start values and the same freeze or release to
 * each part in ObjectsToMove.
 */
#include "game/course/obstacle_endless_row.h"

#include "game/course/basic_obstacle_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ObstacleEndlessRow) {
  DescribeBasicObstacle(r);
  r.Field("ObjectsToMove", &ObstacleEndlessRow::ObjectsToMove);
}

// Does not go through BasicObstacle::Init, so a negative move time does not reverse the row; only
// the speed factor is taken over and passed on.
void ObstacleEndlessRow::Init(float move_time, float delay_before_init, float speed_coeff) {
  MoveTime = 1;
  DelayBeforeInit = 0;
  SpeedCoefficient = speed_coeff;
  for (const engine::Ref<BasicObstacle>& part : ObjectsToMove)
    if (BasicObstacle* p = part.Get()) p->Init(1, 0, SpeedCoefficient);
  IsCanMove = true;
}

void ObstacleEndlessRow::SetCanMove(bool IsCan) {
  BasicObstacle::SetCanMove(IsCan);
  // The row's parts hold still with it: obstacles freeze while the hero dashes.
  for (const engine::Ref<BasicObstacle>& part : ObjectsToMove)
    if (BasicObstacle* p = part.Get()) p->SetCanMove(IsCan);
}

void ObstacleEndlessRow::OnDestroy() { KillSequence(); }

}  // namespace Brannoc
