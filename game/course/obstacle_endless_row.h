// ObstacleEndlessRow: a row of parts that move at a fixed pace (one cycle a second, no delay), each
// by its own kind, whatever the level asks of the row. Freezing the row freezes its parts.
#pragma once

#include <vector>

#include "engine/scene/ref.h"
#include "game/course/basic_obstacle.h"

namespace Brannoc {

class ObstacleEndlessRow : public BasicObstacle {
  BRANNOC_COMPONENT(ObstacleEndlessRow)
 public:
  std::vector<engine::Ref<BasicObstacle>> ObjectsToMove;

  void Init(float MoveTime, float DelayBeforeInit, float SpeedCoeff) override;
  void SetCanMove(bool IsCan) override;
  void OnDestroy() override;
};

}  // namespace Brannoc
