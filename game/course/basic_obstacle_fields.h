// The field table every obstacle kind shares (BasicObstacle's own fields), for the kinds' .cpp files.
#pragma once

#include "engine/scene/field_codec.h"
#include "game/course/basic_obstacle.h"

namespace Brannoc {

template <class T>
void DescribeBasicObstacle(engine::TypeBuilder<T>& r) {
  r.Field("ChangeDirection", &BasicObstacle::ChangeDirection);
  r.Field("MoveTime", &BasicObstacle::MoveTime);
  r.Field("DelayBeforeInit", &BasicObstacle::DelayBeforeInit);
  r.Field("SpeedCoefficient", &BasicObstacle::SpeedCoefficient);
  r.Field("IsCanMove", &BasicObstacle::IsCanMove);
  r.Field("IsInit", &BasicObstacle::IsInit);
}

}  // namespace Brannoc
