/*
 * Swings a part between two local rotations with an endless tween sequence. Init stores the timing
 * and runs SetUpWithInvoke at once or after the delay; that method sets the first rotation,
 * replaces the old sequence and only then marks the part as ready.
 */
#include "game/course/obstacle_rotate_seq.h"

#include <utility>

#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "game/course/basic_obstacle_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ObstacleRotateSeq) {
  DescribeBasicObstacle(r);
  r.Field("StartPos", &ObstacleRotateSeq::StartPos);
  r.Field("EndPos", &ObstacleRotateSeq::EndPos);
  r.Field("PauseBetween", &ObstacleRotateSeq::PauseBetween);
  r.Field("PauseBetweenSequences", &ObstacleRotateSeq::PauseBetweenSequences);
  r.Field("EaseType", &ObstacleRotateSeq::EaseType);
  r.Method("SetUpWithInvoke", &ObstacleRotateSeq::SetUpWithInvoke);
}

void ObstacleRotateSeq::Init(float move_time, float delay_before_init, float speed_coeff) {
  IsInit = false;
  BasicObstacle::Init(move_time, delay_before_init, speed_coeff);
  // The name must match the one registered with r.Method above, because the delayed call is looked
  // up by it.
  if (delay_before_init > 0) Invoke("SetUpWithInvoke", delay_before_init);
  else SetUpWithInvoke();
}

void ObstacleRotateSeq::SetUpWithInvoke() {
  if (ChangeDirection) std::swap(StartPos, EndPos);
  engine::Transform& t = GetTransform();
  // At the first end at once (what a turn of no length does), then swing.
  t.SetLocalEulerAngles(StartPos);
  IsCanMove = true;
  KillSequence();
  engine::Sequence s = engine::Tweens::NewSequence();
  // One cycle is there, pause, back, pause: with MoveTime 1 and PauseBetween 0.5 it lasts 3 s,
  // plus PauseBetweenSequences when that is above 0. The loop joins without a jump because the
  // last turn ends at StartPos.
  s.Append(engine::Tweens::LocalRotate(t, EndPos, MoveTime).SetEase(EaseType))
      .AppendInterval(PauseBetween)
      .Append(engine::Tweens::LocalRotate(t, StartPos, MoveTime).SetEase(EaseType))
      .AppendInterval(PauseBetween);
  if (PauseBetweenSequences > 0) s.AppendInterval(PauseBetweenSequences);
  s.SetLoops(-1).SetLink(this);
  Sequence = s;
  IsInit = true;
}

void ObstacleRotateSeq::OnDestroy() { KillSequence(); }

}  // namespace Brannoc
