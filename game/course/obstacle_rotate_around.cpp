/*
 * Rolls a part over its edges, one pivot after another. Update waits out the pause, wraps the
 * position, then turns the part a little each frame; when the roll is complete TakeNextPivot snaps
 * it to an exact pose, so errors of the frame steps do not add up.
 */
#include "game/course/obstacle_rotate_around.h"

#include <cmath>

#include "engine/time/time.h"
#include "game/course/basic_obstacle_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ObstacleRotateAround) {
  DescribeBasicObstacle(r);
  r.Field("Degrees", &ObstacleRotateAround::Degrees);
  r.Field("PivotPoints", &ObstacleRotateAround::PivotPoints);
  r.Field("PauseBetween", &ObstacleRotateAround::PauseBetween);
  r.Field("XBounds", &ObstacleRotateAround::XBounds);
}

void ObstacleRotateAround::Init(float move_time, float delay_before_init, float speed_coeff) {
  BasicObstacle::Init(move_time, delay_before_init, speed_coeff);
  // CurrPivotIdx starts at -1, so the first call takes pivot 0.
  TakeNextPivot();
  IsCanMove = true;
}

void ObstacleRotateAround::Update() {
  if (!IsCanMove) return;
  float dt = engine::Time::DeltaTime();
  if (CurrentPauseTime < PauseBetween) {
    CurrentPauseTime += dt;
    return;
  }
  engine::Transform& t = GetTransform();
  engine::Vector3 p = t.LocalPosition();
  if (p.x <= XBounds.x) {
    p.x = XBounds.y;
    t.SetLocalPosition(p);
  } else if (p.x >= XBounds.y) {
    p.x = XBounds.x;
    t.SetLocalPosition(p);
  }
  float angle = MoveTime > 0 ? Sign() * dt / MoveTime * 360 : 0;
  CurrentAngle += angle;
  // The frame that passes the limit does not turn the part but snaps it. At 0.02 s a frame,
  // MoveTime 1 and Degrees 90, each step is 7.2 degrees: twelve make 86.4, and the thirteenth, at
  // 93.6, ends the roll.
  if (CurrentAngle != 0 && (CurrentAngle < -Degrees || CurrentAngle > Degrees)) {
    CurrentAngle = 0;
    TakeNextPivot();
    CurrentPauseTime = 0;
    return;
  }
  engine::Transform* pivot = CurrentPivot.Get();
  if (!pivot) return;
  // A turn about the world forward axis through the pivot.
  engine::Vector3 centre = pivot->Position();
  engine::Quaternion turn = engine::Quaternion::AngleAxis(angle, engine::Vector3::Forward());
  // Position and rotation turn together, so the pivot's edge stays in place while the part tips
  // over it.
  t.SetPositionAndRotation(centre + turn * (t.Position() - centre), turn * t.Rotation());
}

void ObstacleRotateAround::TakeNextPivot() {
  if (PivotPoints.empty()) return;
  CurrPivotIdx += 1;
  if (CurrPivotIdx >= int(PivotPoints.size())) CurrPivotIdx = 0;
  engine::Transform& t = GetTransform();
  t.SetEulerAngles({0, 0, Degrees * float(CurrPivotIdx)});
  static constexpr float kHeightByPivot[] = {0, 1, 2, 1};
  engine::Vector3 p = t.LocalPosition();
  p.x = std::nearbyint(p.x);  // halves to the even neighbour (the default rounding mode)
  // The height belongs to the pivot's index, 0, 1, 2, 1 for the first four; the check keeps a
  // longer pivot list from reading past the table and gives it 0.
  p.y = CurrPivotIdx < 4 ? kHeightByPivot[CurrPivotIdx] : 0;
  t.SetLocalPosition(p);
  CurrentPivot = PivotPoints[size_t(CurrPivotIdx)];
}

}  // namespace Brannoc
