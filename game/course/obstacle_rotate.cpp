#include "game/course/obstacle_rotate.h"

#include "engine/scene/transform.h"
#include "engine/time/time.h"
#include "game/course/basic_obstacle_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ObstacleRotate) {
  DescribeBasicObstacle(r);
  r.Field("RotateAround", &ObstacleRotate::RotateAround);
  r.Field("SpeedCoeff", &ObstacleRotate::SpeedCoeff);
}

void ObstacleRotate::Init(float move_time, float delay_before_init, float speed_coeff) {
  IsCanMove = true;
  BasicObstacle::Init(move_time, delay_before_init, speed_coeff);
  // A start delay shows as a head start of the spin, measured with the frame's time and the move
  // time as it was passed.
  if (delay_before_init > 0 && move_time != 0) {
    float angle = Sign() * engine::Time::DeltaTime() / move_time * 360 * delay_before_init;
    engine::Transform& t = GetTransform();
    t.SetLocalRotation(t.LocalRotation() * engine::Quaternion::Euler(RotateAround * angle * SpeedCoeff));
  }
}

void ObstacleRotate::Update() {
  if (!IsCanMove || !IsInit || MoveTime <= 0) return;
  float angle = Sign() * engine::Time::DeltaTime() / MoveTime * 360;
  engine::Transform& t = GetTransform();
  t.SetLocalRotation(t.LocalRotation() * engine::Quaternion::Euler(RotateAround * angle * SpeedCoeff));
}

}  // namespace Brannoc
