// Tweens of a transform: world and local position (whole or one axis), rotation and local scale.
//
//   Tweens::MoveZ(body, start_z + 28, 0.5f).OnComplete([this] { Land(); });  // world z only
//   Tweens::LocalMoveY(plane, -0.5f, 0.2f).SetEase(Ease::IN_CUBIC);
//   Tweens::LocalMove(camera, last_position, 0.5f);
//   Tweens::LocalRotate(part, Vector3(0, 90, 0), 1.0f);                        // the shortest way
//   Tweens::LocalRotate(wheel, Vector3(0, 0, 720), 2.0f, RotateMode::BEYOND_360);  // two turns
//   Tweens::Scale(button, 0.95f, 0.2f);                                      // uniform local scale
//
// Every one starts from the transform's value when its delay ends, has the transform as its target
// (Tweens::KillTweensOf(&transform)) and is tied to the transform's object: it ends quietly when
// the object is destroyed. Single-axis tweens write only their axis; the other axes keep whatever
// they are at each update (another tween or the game may move them meanwhile).
#pragma once

#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

class Transform;

// How Euler-angle rotation tweens turn: FAST along the shortest way to the end rotation (angles
// that differ by whole turns are the same end); BEYOND_360 through the angles themselves, so
// (0, 0, 720) turns twice.
enum class RotateMode : uint8_t { FAST, BEYOND_360 };

namespace Tweens {

Tween Move(Transform& transform, Vector3 end, float duration);
Tween MoveX(Transform& transform, float end, float duration);
Tween MoveY(Transform& transform, float end, float duration);
Tween MoveZ(Transform& transform, float end, float duration);
Tween LocalMove(Transform& transform, Vector3 end, float duration);
Tween LocalMoveX(Transform& transform, float end, float duration);
Tween LocalMoveY(Transform& transform, float end, float duration);
Tween LocalMoveZ(Transform& transform, float end, float duration);

// World rotation.
Tween Rotate(Transform& transform, Quaternion end, float duration);
Tween Rotate(Transform& transform, Vector3 euler_end, float duration, RotateMode mode = RotateMode::FAST);
Tween LocalRotate(Transform& transform, Quaternion end, float duration);
Tween LocalRotate(Transform& transform, Vector3 euler_end, float duration, RotateMode mode = RotateMode::FAST);

// Local scale (the scale a transform sets).
Tween Scale(Transform& transform, Vector3 end, float duration);
Tween Scale(Transform& transform, float uniform_end, float duration);
Tween ScaleX(Transform& transform, float end, float duration);
Tween ScaleY(Transform& transform, float end, float duration);
Tween ScaleZ(Transform& transform, float end, float duration);

}  // namespace Tweens

}  // namespace engine
