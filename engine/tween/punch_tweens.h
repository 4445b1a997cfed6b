// Punches and shakes of a transform: short swings around the present value that end exactly on it.
//
//   Tweens::PunchScale(label, Vector3(0.3f, 0.3f, 0), 0.3f, 1, 1);   // a pop of the points label
//   Tweens::PunchPosition(icon, Vector3(0, 20, 0), 0.5f);            // local position
//   Tweens::PunchRotation(bell, Vector3(0, 0, 15), 0.6f);            // local rotation, degrees
//   Tweens::ShakePosition(camera, 0.4f, Vector3(0.3f, 0.3f, 0));
//
// A punch goes out along `punch` from the value the transform has when the tween starts, then
// swings back and forth with a linearly decaying reach, and ends exactly on that value. The swings
// are keyframes spread evenly over the duration: vibrato × duration of them (at least 2, the
// push and the return). `elasticity` (0..1) is how far each swing passes back beyond the start: 0
// never (the value only returns), 1 as far as the decaying swing reaches on the punch's side.
//
// A shake moves to random offsets (uniform directions, each axis scaled by `strength`) of the
// same decaying reach and ends exactly on the start value; its draws come from the engine's
// seeded Random when the shake is made, so a fixed seed gives the same shake.
//
// Their time is linear unless SetEase is given. Like the other transform tweens they have the
// transform as their target and end quietly when its object is destroyed.
#pragma once

#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

class Transform;

namespace Tweens {

Tween PunchScale(Transform& transform, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchPosition(Transform& transform, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchRotation(Transform& transform, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);

Tween ShakePosition(Transform& transform, float duration, Vector3 strength, int vibrato = 10);
Tween ShakeRotation(Transform& transform, float duration, Vector3 strength, int vibrato = 10);
Tween ShakeScale(Transform& transform, float duration, Vector3 strength, int vibrato = 10);

}  // namespace Tweens

}  // namespace engine
