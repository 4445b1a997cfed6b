/*
 * Slides a part between two local positions with an endless tween sequence. Init stores the timing
 * and runs SetUpWithInvoke at once or after the delay, and IsInit stays false until that has built
 * the sequence.
 */
#include "game/course/obstacle_forth_back_seq.h"

#include <utility>

#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "game/course/basic_obstacle_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ObstacleForthBackSeq) {
  DescribeBasicObstacle(r);
  r.Field("Pos1", &ObstacleForthBackSeq::Pos1);
  r.Field("Pos2", &ObstacleForthBackSeq::Pos2);
  r.Field("PauseBetween", &ObstacleForthBackSeq::PauseBetween);
  r.Field("PauseBetweenSequences", &ObstacleForthBackSeq::PauseBetweenSequences);
  r.Field("EaseType", &ObstacleForthBackSeq::EaseType);
  r.Method("SetUpWithInvoke", &ObstacleForthBackSeq::SetUpWithInvoke);
}

void ObstacleForthBackSeq::Init(float move_time, float delay_before_init, float speed_coeff) {
  IsInit = false;
  BasicObstacle::Init(move_time, delay_before_init, speed_coeff);
  IsCanMove = true;
  // Invoke finds the method by its registered name, so this string must match the one given to
  // r.Method.
  if (delay_before_init > 0) Invoke("SetUpWithInvoke", delay_before_init);
  else SetUpWithInvoke();
}

void ObstacleForthBackSeq::SetUpWithInvoke() {
  if (ChangeDirection) std::swap(Pos1, Pos2);
  engine::Transform& t = GetTransform();
  t.SetLocalPosition(Pos1);
  // The pauses shrink with the speed factor, 0.5 s at factor 2 becoming 0.25 s; MoveTime is not
  // divided here because Obstacle::Init has already done it. The check avoids a division by zero.
  if (SpeedCoefficient != 0) {
    PauseBetween /= SpeedCoefficient;
    PauseBetweenSequences /= SpeedCoefficient;
  }
  KillSequence();
  engine::Sequence s = engine::Tweens::NewSequence();
  s.Append(engine::Tweens::LocalMove(t, Pos2, MoveTime).SetEase(EaseType))
      .AppendInterval(PauseBetween)
      .Append(engine::Tweens::LocalMove(t, Pos1, MoveTime).SetEase(EaseType))
      .AppendInterval(PauseBetween);
  if (PauseBetweenSequences > 0) s.AppendInterval(PauseBetweenSequences);
  s.SetLoops(-1).SetLink(this);
  Sequence = s;
  // Set last, since SetCanMove acts on the part only from here on.
  IsInit = true;
}

void ObstacleForthBackSeq::OnDestroy() { KillSequence(); }

}  // namespace Brannoc
