/*
 * Builds each tween by handing To a getter and setter pair of the transform, with the transform as
 * target. Whole values pass the member functions directly, while single axes go through Axis,
 * which wraps the pair to touch one component. World and local versions differ only in the pair
 * they name. The Euler overloads pick a quaternion or a plain angle tween by RotateMode.
 */
#include "engine/tween/transform_tweens.h"

#include "engine/scene/object.h"
#include "engine/scene/transform.h"
#include "engine/tween/tweens.h"

namespace engine::Tweens {

namespace {

// One axis of a vector property: reads the axis, writes it back into the property's present value.
template <Vector3 (Transform::*Get)() const, void (Transform::*Set)(Vector3)>
Tween Axis(Transform& transform, int axis, float end, float duration) {
  // The member functions are template arguments, so the lambdas need to capture only the axis
  // index: 0, 1 or 2 for x, y or z.
  return To(
      &transform, [axis](Transform& t) { return (t.*Get)()[axis]; },
      [axis](Transform& t, float v) {
        // Read afresh at every write, so changes made to the other axes meanwhile survive. For a y
        // tween on (1, 2, 3), if x becomes 4 halfway, the next write is (4, v, 3).
        Vector3 p = (t.*Get)();
        p[axis] = v;
        (t.*Set)(p);
      },
      end, duration);
}

}  // namespace

// Writes all three axes at each update, so a single-axis tween of the same position running beside
// it would be overwritten or overwrite it.
Tween Move(Transform& transform, Vector3 end, float duration) {
  return To(&transform, &Transform::Position, &Transform::SetPosition, end, duration);
}
Tween MoveX(Transform& transform, float end, float duration) {
  return Axis<&Transform::Position, &Transform::SetPosition>(transform, 0, end, duration);
}
Tween MoveY(Transform& transform, float end, float duration) {
  return Axis<&Transform::Position, &Transform::SetPosition>(transform, 1, end, duration);
}
Tween MoveZ(Transform& transform, float end, float duration) {
  return Axis<&Transform::Position, &Transform::SetPosition>(transform, 2, end, duration);
}

// Measured in the parent's space, so the object still follows its parent while the tween plays.
Tween LocalMove(Transform& transform, Vector3 end, float duration) {
  return To(&transform, &Transform::LocalPosition, &Transform::SetLocalPosition, end, duration);
}
Tween LocalMoveX(Transform& transform, float end, float duration) {
  return Axis<&Transform::LocalPosition, &Transform::SetLocalPosition>(transform, 0, end, duration);
}
Tween LocalMoveY(Transform& transform, float end, float duration) {
  return Axis<&Transform::LocalPosition, &Transform::SetLocalPosition>(transform, 1, end, duration);
}
Tween LocalMoveZ(Transform& transform, float end, float duration) {
  return Axis<&Transform::LocalPosition, &Transform::SetLocalPosition>(transform, 2, end, duration);
}

Tween Rotate(Transform& transform, Quaternion end, float duration) {
  return To(&transform, &Transform::Rotation, &Transform::SetRotation, end, duration);
}

Tween Rotate(Transform& transform, Vector3 euler_end, float duration, RotateMode mode) {
  // A quaternion cannot hold whole turns: (0, 0, 720) becomes the same end as (0, 0, 0). The
  // Quaternion argument selects the overload above, so this does not call itself.
  if (mode == RotateMode::FAST) return Rotate(transform, Quaternion::Euler(euler_end), duration);
  // Tweens the angles as a plain vector, so from z = 0 to 720 the halfway value is 360 and both
  // turns are seen.
  return To(&transform, &Transform::EulerAngles, &Transform::SetEulerAngles, euler_end, duration);
}

Tween LocalRotate(Transform& transform, Quaternion end, float duration) {
  return To(&transform, &Transform::LocalRotation, &Transform::SetLocalRotation, end, duration);
}

Tween LocalRotate(Transform& transform, Vector3 euler_end, float duration, RotateMode mode) {
  // Same choice as in Rotate, on the rotation relative to the parent.
  if (mode == RotateMode::FAST) return LocalRotate(transform, Quaternion::Euler(euler_end), duration);
  return To(&transform, &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles, euler_end, duration);
}

Tween Scale(Transform& transform, Vector3 end, float duration) {
  return To(&transform, &Transform::LocalScale, &Transform::SetLocalScale, end, duration);
}
// Sets the three axes to one value, so a start of (1, 2, 1) with an end of 3 finishes at (3, 3, 3)
// and loses its proportions.
Tween Scale(Transform& transform, float uniform_end, float duration) {
  return Scale(transform, Vector3(uniform_end, uniform_end, uniform_end), duration);
}
Tween ScaleX(Transform& transform, float end, float duration) {
  return Axis<&Transform::LocalScale, &Transform::SetLocalScale>(transform, 0, end, duration);
}
Tween ScaleY(Transform& transform, float end, float duration) {
  return Axis<&Transform::LocalScale, &Transform::SetLocalScale>(transform, 1, end, duration);
}
Tween ScaleZ(Transform& transform, float end, float duration) {
  return Axis<&Transform::LocalScale, &Transform::SetLocalScale>(transform, 2, end, duration);
}

}  // namespace engine::Tweens
