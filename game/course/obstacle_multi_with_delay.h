// ObstacleMultiWithDelay: a group of parts set off one after another, `Delay` seconds apart (from
// the last part to the first, or the first to the last with ChangeDirection). Once every part has
// started, SetCanMove passes on to all of them.
#pragma once

#include <vector>

#include "engine/scene/ref.h"
#include "game/course/basic_obstacle.h"

namespace Brannoc {

class ObstacleMultiWithDelay : public BasicObstacle {
  BRANNOC_COMPONENT(ObstacleMultiWithDelay)
 public:
  std::vector<engine::Ref<BasicObstacle>> TransformsToMove;
  float Delay = 0.3f;   // seconds between two parts
  int LeftToInit = -1;  // parts still to start

  void Init(float MoveTime, float DelayBeforeInit, float SpeedCoeff) override;
  void SetCanMove(bool IsCan) override;
  void OnEnable() override;
  void OnDestroy() override;
  // One start step (scheduled by this name): initialises the next part.
  void InitBasicObstacle();

 private:
  bool started_ = false;    // a start step has run: LeftToInit counts from there
  bool scheduled_ = false;  // the start steps of this Init are scheduled
};

}  // namespace Brannoc
