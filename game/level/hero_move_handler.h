// HeroMoveHandler: the hero's component that turns a tap into one dash. A tap on the hero's tap
// area moves the hero exactly one obstacle spacing along +z in MoveTime seconds (scaled time, so
// slow motion stretches it); the course holds still meanwhile. It also owns the hero's animator
// parameters, input blocking, the HUD's progress value, the normal/fever look and the hand-over
// to the ragdoll at game over. The level controller drives it between runs; the course builder
// and then the level controller listen to its move events.
//
//   hero->Init(28, camera);                        // spacing of the obstacles, the follow camera
//   hero->MoveStartedEvent.Add(this, &Course::HeroMoveStarted);
//   hero->SetBlockInput(false);                    // taps start dashes from now on
//
// The dash starts in the frame the finger goes down on the tap area (the interface hands the
// press to the game before the frame's Update, and the move tween has its first update in that
// same frame), so a tap is never queued for a later frame. A tap while a panel is open, while input
// is blocked or during a dash is dropped, never kept for later.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/tween/tween.h"

namespace engine {
class Animator;
class Button;
class EventTrigger;
class Material;
class MeshRenderer;
class Transform;
struct PointerEventData;
}  // namespace engine

namespace Brannoc {

class HeroCollisionHandler;
class ProgressSlider;
class SlowMoEffect;
class HeroTrail;
class HeroRagdoll;
class BoredomTimer;
class CameraCTR;
class CameraZoomRotate;

class HeroMoveHandler : public engine::Component {
  BRANNOC_COMPONENT(HeroMoveHandler)
 public:
  // The move time used when the scene gives one that is not a positive number of seconds.
  static constexpr float kDefaultMoveTime = 0.6f;

  // References set on the template (every one but the collision handler, the moving body and the
  // animator may be absent).
  engine::Ref<Brannoc::HeroCollisionHandler> HeroCollisionHandler;
  engine::Ref<Brannoc::ProgressSlider> ProgressSlider;
  engine::Ref<engine::Transform> MovingBody;
  engine::Ref<Brannoc::SlowMoEffect> SlowMoEffect;
  engine::Ref<engine::Animator> Animator;
  engine::Ref<Brannoc::HeroTrail> HeroTrail;
  engine::Ref<Brannoc::HeroRagdoll> HeroRagdoll;
  engine::Ref<engine::Transform> RootTransform;
  engine::Ref<Brannoc::BoredomTimer> BoredomTimer;
  engine::Ref<engine::Button> HeroClickArea;
  float MoveTime = kDefaultMoveTime;  // seconds per dash
  std::shared_ptr<engine::Material> DefaultMaterial, FeverMaterial;
  // The colours of the materials made when the template names none (bundles carry no materials).
  engine::Color BodyColor = engine::Color::FromBytes(0x2E, 0x86, 0xC1);
  engine::Color FeverColor = engine::Color::FromBytes(0xF3, 0x6B, 0x1C);
  // The body's renderers whose material is switched (the figure is drawn in several parts).
  std::vector<engine::Ref<engine::MeshRenderer>> SMRenderer;

  // Run-time state.
  float MoveByZ = 0;
  bool IsMoving = false;
  float StartMovePosZ = 0;
  engine::Tween MoveTween;
  float FinishPosZ = 0;
  engine::Ref<Brannoc::CameraCTR> CameraCTR;
  // The orbit camera: enabled exactly while input is not blocked; taps are ignored while it turns.
  engine::Ref<Brannoc::CameraZoomRotate> CameraZoomRotate;
  engine::Event<> DeadCompleteEvent, MoveFinishedEvent, MoveStartedEvent, JumpCompleteEvent;
  bool bJumpComplete = false;

  bool IsBlockByUI() const { return is_block_by_ui_; }
  bool IsBlockInput() const { return is_block_input_; }

  // A spacing that is not positive is logged and leaves the dash length as it was.
  void Init(int DistBetweenObstacles, Brannoc::CameraCTR* Camera);
  void SetFinishingPosition(float Z);
  void ResetBeforeLevel();
  void ResetForStart();
  void SetupBeforeStart();
  void SetToNextLevel();
  void AdjustForRestart(bool ResetPosition);
  void StopMove(bool StartIdleAnim);
  void SetBlockInput(bool Block);
  void OnFeverFull();
  void OnFeverReset();
  void Die();
  void StopSlowMo();
  void SlowDown(bool Instant);
  void StartDancing();
  float GetPositionProgress() const;
  void OnJumpComplete();
  void ResetPos();

  // The tap on the tap area (public so that a scene without a tap area can be driven).
  void OnClickArea();
  // The UI manager's panel events.
  void OnPanelShown(int NumPanels);
  void OnPanelHidden(int NumPanels);

  // The ragdoll's call when the thrown body reached the screen.
  void OnDeadComplete();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnMoveUpdate();
  void OnMoveFinish();
  void UpdateMeterial(bool IsFever);
  void OnTapAreaPressed(engine::PointerEventData& e);

  bool is_block_by_ui_ = false;
  bool is_block_input_ = false;
  bool panels_subscribed_ = false;
  engine::Ref<engine::EventTrigger> tap_trigger_;
};

}  // namespace Brannoc
