/*
 * Starts the parts of a group one by one. Init only stores the timing and clears the two flags;
 * OnEnable then schedules one InitBasicObstacle step per part, and each step counts LeftToInit
 * down until the last sets IsInit.
 */
#include "game/course/obstacle_multi_with_delay.h"

#include "game/course/basic_obstacle_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ObstacleMultiWithDelay) {
  DescribeBasicObstacle(r);
  r.Field("TransformsToMove", &ObstacleMultiWithDelay::TransformsToMove);
  r.Field("Delay", &ObstacleMultiWithDelay::Delay);
  r.Field("LeftToInit", &ObstacleMultiWithDelay::LeftToInit);
  r.Method("InitBasicObstacle", &ObstacleMultiWithDelay::InitBasicObstacle);
}

void ObstacleMultiWithDelay::Init(float move_time, float delay_before_init, float speed_coeff) {
  IsInit = false;
  BasicObstacle::Init(move_time, delay_before_init, speed_coeff);
  started_ = false;
  scheduled_ = false;
}

void ObstacleMultiWithDelay::OnEnable() {
  if (IsInit) return;
  // The start steps are scheduled once per Init: enabled again before the last part started, the
  // group goes on with the steps already scheduled.
  if (!scheduled_) {
    scheduled_ = true;
    for (size_t i = 0; i < TransformsToMove.size(); ++i) {
      // The first step runs at once and the others wait: with three parts, Delay 0.3 and
      // DelayBeforeInit 0.2 they start at 0, 0.5 and 0.8 s. With a Delay of 0 or less all start
      // now.
      if (i >= 1 && Delay > 0) Invoke("InitBasicObstacle", float(i) * Delay + DelayBeforeInit);
      else InitBasicObstacle();
    }
  }
  IsCanMove = true;
}

void ObstacleMultiWithDelay::InitBasicObstacle() {
  int count = int(TransformsToMove.size());
  if (!started_) {
    started_ = true;
    LeftToInit = count - 1;
  }
  if (LeftToInit < 0) return;
  // With three parts LeftToInit goes 2, 1, 0, which is also the order of the indices; with
  // ChangeDirection they become 0, 1, 2. An empty reference still uses up its step, so the count
  // reaches its end.
  int index = ChangeDirection ? count - 1 - LeftToInit : LeftToInit;
  if (BasicObstacle* part = TransformsToMove[size_t(index)].Get()) part->Init(MoveTime, 0, SpeedCoefficient);
  LeftToInit -= 1;
  if (LeftToInit < 0) IsInit = true;
}

void ObstacleMultiWithDelay::SetCanMove(bool IsCan) {
  if (!IsInit) return;
  for (const engine::Ref<BasicObstacle>& part : TransformsToMove)
    if (BasicObstacle* p = part.Get()) p->SetCanMove(IsCan);
}

void ObstacleMultiWithDelay::OnDestroy() { KillSequence(); }

}  // namespace Brannoc
