/*
 * Stores the timing the moving parts share and plays or pauses their looping sequence as they are
 * enabled, disabled or frozen.
 */
#include "game/course/basic_obstacle.h"

#include "engine/scene/object.h"

namespace Brannoc {

void BasicObstacle::SetCanMove(bool IsCan) {
  if (!IsInit) return;
  if (Sequence.IsActive()) {
    if (IsCan && GetObject().ActiveInHierarchy()) Sequence.Play();
    else Sequence.Pause();
  }
  IsCanMove = IsCan;
}

void BasicObstacle::Init(float move_time, float delay_before_init, float speed_coeff) {
  // The sign flips the direction rather than setting it: -2 on a part already reversed gives
  // MoveTime 2 and the unreversed way.
  if (move_time < 0) {
    ChangeDirection = !ChangeDirection;
    move_time = -move_time;
  }
  MoveTime = move_time;
  DelayBeforeInit = delay_before_init;
  SpeedCoefficient = speed_coeff;
}

void BasicObstacle::OnEnable() { SetCanMove(true); }

void BasicObstacle::OnDisable() {
  SetCanMove(false);
  // Needed besides SetCanMove, which leaves the sequence alone while IsInit is false.
  Sequence.Pause();
}

void BasicObstacle::KillSequence() {
  Sequence.Kill();
  Sequence = engine::Sequence();
}

}  // namespace Brannoc
