// CameraCTR: the game camera's rig. It follows the hero in height and depth only (never sideways),
// pulls in while the fever is full, hands the camera to its animator for the start ("Ready") and
// the finish ("Finish"), and shakes after the hero's death.
//
// The rig is three nested transforms: CameraContainer (moved by the follow and the shake), under
// it AnimatedContainer (placed at the start offset and moved by the animation), and the camera.
//
//   rig->ResetPosToStart();      // start screen: blocked, at the start offset
//   rig->SetUpBeforeStart();     // "Ready", following from now on
//   rig->SetBlock(true);         // game over
//   rig->OnDeadCompleteEvent();  // shake for ShakeTime seconds, then back where it was
#pragma once

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Animator;
class Camera;
class Transform;
}  // namespace engine

namespace Brannoc {

class CameraCTR : public engine::Component {
  BRANNOC_COMPONENT(CameraCTR)
 public:
  engine::Ref<engine::Camera> MainCam;
  engine::Ref<engine::Transform> CameraContainer;
  engine::Ref<engine::Transform> HeroTransform;
  engine::Ref<engine::Transform> AnimatedContainer;
  engine::Ref<engine::Animator> Animator;
  float Speed = 5;
  float ShakeTime = 0.3f;
  float ShakeRange = 1;
  engine::Vector3 SlowMoOffset;
  float SlowMoSpeedMultiplier = 2;
  engine::Vector3 StartInvertedPosition;
  engine::Vector3 StartInvertedRotation;
  bool IsBlock = false;
  bool IsShaking = false;
  bool IsSlowMo = false;

  // MainCam, or the scene's main camera (then kept); null when there is none.
  engine::Camera* MainCamera();

  void ResetPosToStart();
  void SetUpBeforeStart();
  void MoveToFinishPos();
  void SetPosToNext();
  void ResetPosToRestart();
  void SetBlock(bool Block) { IsBlock = Block; }
  void OnFeverFull() { IsSlowMo = true; }
  void OnFeverReset() { IsSlowMo = false; }
  void OnDeadCompleteEvent();
  void ChangeColor(engine::Color RoadColor);
  void OnJumpComplete() {}

  void Awake() override;
  void FixedUpdate() override;

 private:
  engine::Routine Shake();
};

}  // namespace Brannoc
