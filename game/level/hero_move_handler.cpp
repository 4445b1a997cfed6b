/*
 * Runs the hero through a dash and through the states between dashes. A press that passes the
 * guards in OnClickArea starts a tween along z; its updates sweep for hits and feed the progress
 * slider, and its end leads to OnMoveFinish, while StopMove cuts it short from outside. Event
 * subscribers may end the dash or destroy the hero, so the code checks its state again after
 * calling out. The other methods switch animator, material, slow motion and ragdoll together for
 * start, restart, fever and death. Init has to come before the first dash, since MoveByZ starts at
 * 0.
 */
#include "game/level/hero_move_handler.h"

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/event_trigger.h"
#include "game/core/game.h"
#include "game/core/sound_manager.h"
#include "game/level/fever.h"
#include "game/level/hero_boredom_timer.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_custom_collider.h"
#include "game/level/hero_ragdoll.h"
#include "game/level/hero_trail.h"
#include "game/level/slow_motion_effect.h"
#include "game/ui/progress_slider.h"
#include "game/ui/ui_manager.h"
#include "game/visuals/camera_ctr.h"
#include "game/visuals/camera_zoom_rotate.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(HeroMoveHandler) {
  r.Field("HeroCollisionHandler", &HeroMoveHandler::HeroCollisionHandler);
  r.Field("ProgressSlider", &HeroMoveHandler::ProgressSlider);
  r.Field("MovingBody", &HeroMoveHandler::MovingBody);
  r.Field("SlowMoEffect", &HeroMoveHandler::SlowMoEffect);
  r.Field("Animator", &HeroMoveHandler::Animator);
  r.Field("HeroTrail", &HeroMoveHandler::HeroTrail);
  r.Field("HeroRagdoll", &HeroMoveHandler::HeroRagdoll);
  r.Field("RootTransform", &HeroMoveHandler::RootTransform);
  r.Field("BoredomTimer", &HeroMoveHandler::BoredomTimer);
  r.Field("HeroClickArea", &HeroMoveHandler::HeroClickArea);
  r.Field("MoveTime", &HeroMoveHandler::MoveTime);
  r.Field("DefaultMaterial", &HeroMoveHandler::DefaultMaterial);
  r.Field("FeverMaterial", &HeroMoveHandler::FeverMaterial);
  r.Field("SMRenderer", &HeroMoveHandler::SMRenderer);
  r.Field("BodyColor", &HeroMoveHandler::BodyColor);
  r.Field("FeverColor", &HeroMoveHandler::FeverColor);
  r.Method("OnJumpComplete", &HeroMoveHandler::OnJumpComplete);
}

namespace {

// Does nothing without a game or a sound manager, so the hero also works in a scene that has
// neither.
void Play(SoundType type) {
  if (!Game::Exist()) return;
  if (SoundManager* sound = Game::Instance()->SoundManager.Get()) (void)sound->PlaySound(type, -1);
}

UIManager* UI() { return Game::Exist() ? Game::Instance()->UI.Get() : nullptr; }

}  // namespace

void HeroMoveHandler::Awake() {
  if (!std::isfinite(MoveTime) || MoveTime <= 0) {
    // A dash of no time would put the hero past the obstacle without ever being beside it.
    engine::Log::Error("HeroMoveHandler " + GetObject().Name() + ": move time " + std::to_string(MoveTime) +
                           " is not a positive number of seconds; " + std::to_string(kDefaultMoveTime) + " is used",
                       GetObject().Name());
    MoveTime = kDefaultMoveTime;
  }
  // Only a missing material is created, so BodyColor has no effect on one that the template
  // supplies; the same goes for FeverColor below.
  if (!DefaultMaterial) {
    DefaultMaterial = engine::Material::Create("Lit", "HeroBody");
    DefaultMaterial->SetColor("_BaseColor", BodyColor);
  }
  if (!FeverMaterial) {
    FeverMaterial = engine::Material::Create("Lit", "HeroFever");
    FeverMaterial->SetColor("_BaseColor", FeverColor);
  }
  UpdateMeterial(false);
}

void HeroMoveHandler::Start() {
  engine::Button* area = HeroClickArea.Get();
  if (!area) return;
  // The dash starts when the finger goes down on the area, not when it lifts: the press reaches
  // the game in the frame it happens, before that frame's Update.
  engine::EventTrigger* trigger = area->GetComponent<engine::EventTrigger>();
  if (!trigger) trigger = area->GetObject().AddComponent<engine::EventTrigger>();
  trigger->PointerDown.Add(this, &HeroMoveHandler::OnTapAreaPressed);
  // Remembered so that OnDestroy unsubscribes from this very trigger, even if HeroClickArea points
  // elsewhere by then.
  tap_trigger_ = trigger;
}

// Undoes the subscriptions made in Start and Init and kills the tween, whose callbacks capture
// this and must not run once the component is gone.
void HeroMoveHandler::OnDestroy() {
  if (engine::EventTrigger* trigger = tap_trigger_.Get()) trigger->PointerDown.Remove(this, &HeroMoveHandler::OnTapAreaPressed);
  if (panels_subscribed_)
    if (UIManager* ui = UI()) {
      ui->OnPanelShownEvent.Remove(this, &HeroMoveHandler::OnPanelShown);
      ui->OnPanelHiddenEvent.Remove(this, &HeroMoveHandler::OnPanelHidden);
    }
  MoveTween.Kill();
}

void HeroMoveHandler::OnTapAreaPressed(engine::PointerEventData&) {
  engine::Button* area = HeroClickArea.Get();
  // The press arrives through the event trigger and not through the button's own click, so the
  // button's interactable state has to be checked by hand.
  if (area && !area->Interactable()) return;
  // Two fingers down are a pinch of the orbit camera, not a dash.
  if (engine::Input::TouchCount() >= 2) return;
  OnClickArea();
}

void HeroMoveHandler::Init(int DistBetweenObstacles, Brannoc::CameraCTR* Camera) {
  CameraCTR = Camera;
  if (DistBetweenObstacles <= 0)
    engine::Log::Error("HeroMoveHandler " + GetObject().Name() + ": obstacle spacing " +
                           std::to_string(DistBetweenObstacles) + " is not a positive distance; the dash stays " +
                           std::to_string(MoveByZ),
                       GetObject().Name());
  else
    MoveByZ = float(DistBetweenObstacles);
  // Init may be called again for another level: the flag keeps the panel handlers from being added
  // twice. If no UI manager exists yet the flag stays down, and a later call can still subscribe.
  if (UIManager* ui = UI(); ui && !panels_subscribed_) {
    ui->OnPanelShownEvent.Add(this, &HeroMoveHandler::OnPanelShown);
    ui->OnPanelHiddenEvent.Add(this, &HeroMoveHandler::OnPanelHidden);
    panels_subscribed_ = true;
  }
}

void HeroMoveHandler::SetFinishingPosition(float Z) {
  // The finite test also catches NaN, which Z <= 0 alone would let through into the progress
  // division.
  if (!std::isfinite(Z) || Z <= 0) {
    engine::Log::Error("HeroMoveHandler " + GetObject().Name() + ": finish position " + std::to_string(Z) +
                           " is not ahead of the start; the progress stays at 0",
                       GetObject().Name());
    FinishPosZ = 0;
    return;
  }
  FinishPosZ = Z;
}

void HeroMoveHandler::OnPanelShown(int) { is_block_by_ui_ = true; }
// Taps stay blocked while the count is above zero: closing one of two panels arrives with 1 and
// keeps the block, closing the last arrives with 0 and lifts it.
void HeroMoveHandler::OnPanelHidden(int NumPanels) { is_block_by_ui_ = NumPanels > 0; }

void HeroMoveHandler::OnClickArea() {
  if (is_block_by_ui_ || is_block_input_ || IsMoving) return;
  if (Brannoc::CameraZoomRotate* zoom = CameraZoomRotate.Get(); zoom && zoom->IsChanging()) return;
  engine::Transform* body = MovingBody ? MovingBody.Get() : &GetTransform();

  // Arms the collision handler before the body moves. Without this the flag left by an earlier hit
  // would keep this dash's solid contacts from being reported, and the first sweep would start
  // from an old position.
  if (Brannoc::HeroCollisionHandler* collision = HeroCollisionHandler.Get()) collision->SetCollisionAvailable();
  IsMoving = true;
  // Also kept for AdjustForRestart, which puts the hero back at the z where the last dash began.
  StartMovePosZ = GetTransform().LocalPosition().z;
  // Read before StartSlowMo at the end of this method, so the jump animation follows the state in
  // which the dash began.
  const bool slow = SlowMoEffect && SlowMoEffect->IsSlowMo;
  if (engine::Animator* animator = Animator.Get()) animator->SetTrigger(slow ? "CJump1" : "SJump1");
  MoveStartedEvent.Invoke();
  // A subscriber may have ended the dash or the hero already (a block, a destroyed scene).
  if (!IsMoving || IsDestroyed()) return;
  if (Brannoc::HeroTrail* trail = HeroTrail.Get()) trail->Play();
  // MoveZ takes an end position and not a distance: a start of 56 with a spacing of 28 gives 84.
  MoveTween = engine::Tweens::MoveZ(*body, StartMovePosZ + MoveByZ, MoveTime)
                  .OnUpdate([this] { OnMoveUpdate(); })
                  .OnComplete([this] { OnMoveFinish(); });
  if (Brannoc::SlowMoEffect* slow_mo = SlowMoEffect.Get()) slow_mo->StartSlowMo(MoveTime);
}

float HeroMoveHandler::GetPositionProgress() const {
  // FinishPosZ is 0 until a valid finish is set, so this guard also prevents a division by zero.
  // With a finish at 280 and the body at 70 the result is 0.25; it is not clamped, so a body past
  // the finish gives more than 1.
  if (FinishPosZ <= 0) return 0;
  const engine::Transform* body = MovingBody ? MovingBody.Get() : &GetTransform();
  return body->Position().z / FinishPosZ;
}

void HeroMoveHandler::OnMoveUpdate() {
  // The sweep goes before the slider because a hit can lead a subscriber to call StopMove; the
  // slider then keeps its last value.
  if (Brannoc::HeroCollisionHandler* collision = HeroCollisionHandler.Get()) collision->SweepMove();
  if (!IsMoving) return;  // the sweep found a hit that ended the dash
  if (Brannoc::ProgressSlider* progress = ProgressSlider.Get()) progress->SetValue(GetPositionProgress());
}

void HeroMoveHandler::OnMoveFinish() {
  MoveTween.Kill();
  // Cleared before MoveFinishedEvent, so a subscriber that looks at IsMoving finds the dash over.
  IsMoving = false;
  MoveTween = {};
  if (engine::Animator* animator = Animator.Get()) animator->SetInteger("IDLE", 1);
  MoveFinishedEvent.Invoke();
  if (IsDestroyed()) return;
  // A near miss is shown only for a dash that ran to its end: StopMove does not come through here,
  // and a solid hit has already cleared SoClose through Refresh.
  if (Brannoc::HeroCollisionHandler* collision = HeroCollisionHandler.Get())
    if (CustomCollider* so_close = collision->SoCloseCollider.Get(); so_close && so_close->SoClose) so_close->ShowSoClose();
}

// Ends a dash early. Unlike OnMoveFinish it raises no event and shows no near miss, so the caller
// has to do whatever should follow.
void HeroMoveHandler::StopMove(bool StartIdleAnim) {
  MoveTween.Kill();
  IsMoving = false;
  MoveTween = {};
  if (StartIdleAnim)
    if (engine::Animator* animator = Animator.Get()) animator->SetInteger("IDLE", 1);
}

void HeroMoveHandler::SetBlockInput(bool Block) {
  is_block_input_ = Block;
  // The orbit camera follows the same switch, but one that has been turned off is left alone, so
  // unblocking input does not bring it back.
  if (Brannoc::CameraZoomRotate* zoom = CameraZoomRotate.Get(); zoom && !zoom->IsTurnedOff()) zoom->SetEnabled(!Block);
}

void HeroMoveHandler::ResetPos() {
  GetTransform().SetPosition(engine::Vector3::Zero());
  GetTransform().SetLocalEulerAngles(engine::Vector3::Zero());
  if (engine::Transform* root = RootTransform.Get()) root->SetLocalEulerAngles(engine::Vector3::Zero());
}

void HeroMoveHandler::ResetBeforeLevel() {
  GetObject().SetActive(true);
  if (engine::Animator* animator = Animator.Get()) animator->SetEnabled(true);
  ResetPos();
}

namespace {

// Deactivating the ragdoll ends a dead sequence still running on it; reactivating shows the body.
void ShowBodyAgain(HeroRagdoll* ragdoll) {
  if (!ragdoll) return;
  ragdoll->GetObject().SetActive(false);
  ragdoll->GetObject().SetActive(true);
}

}  // namespace

// Puts the hero into the waiting state: component disabled, input blocked, boredom timer running.
// SetupBeforeStart later enables the component but leaves input blocked, so SetBlockInput(false)
// is still needed before taps count.
void HeroMoveHandler::ResetForStart() {
  ResetPos();
  ShowBodyAgain(HeroRagdoll.Get());
  SetEnabled(false);
  SetBlockInput(true);
  if (Brannoc::BoredomTimer* boredom = BoredomTimer.Get()) boredom->InvokeBoredom();
}

void HeroMoveHandler::SetToNextLevel() {
  ResetPos();
  if (engine::Animator* animator = Animator.Get()) animator->SetInteger("IDLE", 1);
  if (Brannoc::BoredomTimer* boredom = BoredomTimer.Get()) boredom->CancelBoredom();
}

void HeroMoveHandler::SetupBeforeStart() {
  SetEnabled(true);
  // Lowered here and raised in OnJumpComplete, so it tells whether the jump started below has
  // ended.
  bJumpComplete = false;
  if (engine::Animator* animator = Animator.Get()) animator->SetTrigger("Fly");
  if (Brannoc::BoredomTimer* boredom = BoredomTimer.Get()) boredom->CancelBoredom();
  Play(SoundType::JUMP_START);
}

void HeroMoveHandler::OnJumpComplete() {
  bJumpComplete = true;
  JumpCompleteEvent.Invoke();
}

// Brings the hero back after a crash, at the origin or where the failed dash began: a dash from 56
// that crashed at 70 returns to 56, with x and y kept. Unlike ResetForStart it unblocks input at
// once.
void HeroMoveHandler::AdjustForRestart(bool ResetPosition) {
  if (ResetPosition) {
    ResetPos();
  } else {
    engine::Vector3 p = GetTransform().LocalPosition();
    GetTransform().SetLocalPosition({p.x, p.y, StartMovePosZ});
  }
  ShowBodyAgain(HeroRagdoll.Get());
  if (engine::Animator* animator = Animator.Get()) {
    // Die switched the animator off, so it has to be on again before it is given the trigger.
    animator->SetEnabled(true);
    animator->SetTrigger("StartOver");
  }
  SetEnabled(true);
  SetBlockInput(false);
  if (Brannoc::BoredomTimer* boredom = BoredomTimer.Get()) boredom->CancelBoredom();
}

// Slow motion, trail and material change together here, and OnFeverReset takes the same three
// back. A new fever effect needs its counterpart there.
void HeroMoveHandler::OnFeverFull() {
  if (Brannoc::SlowMoEffect* slow = SlowMoEffect.Get()) slow->SetSlowMo(true);
  if (Brannoc::HeroTrail* trail = HeroTrail.Get()) trail->OnFeverFull();
  UpdateMeterial(true);
}

void HeroMoveHandler::OnFeverReset() {
  if (Brannoc::SlowMoEffect* slow = SlowMoEffect.Get()) slow->SetSlowMo(false);
  if (Brannoc::HeroTrail* trail = HeroTrail.Get()) trail->OnFeverReset();
  UpdateMeterial(false);
}

void HeroMoveHandler::UpdateMeterial(bool IsFever) {
  const std::shared_ptr<engine::Material>& material = IsFever && FeverMaterial ? FeverMaterial : DefaultMaterial;
  if (!material) return;
  for (const engine::Ref<engine::MeshRenderer>& ref : SMRenderer)
    if (engine::MeshRenderer* renderer = ref.Get()) renderer->SetSharedMaterial(material);
}

// Slow motion ends first because the ragdoll counts its flight in scaled time, which would
// stretch. The animator goes off so that it does not pose the body while physics moves it;
// ResetBeforeLevel and AdjustForRestart switch it on again.
void HeroMoveHandler::Die() {
  if (Brannoc::SlowMoEffect* slow = SlowMoEffect.Get()) slow->ForceStopSlowMo();
  if (engine::Animator* animator = Animator.Get()) animator->SetEnabled(false);
  if (Brannoc::BoredomTimer* boredom = BoredomTimer.Get()) boredom->CancelBoredom();
  Brannoc::HeroRagdoll* ragdoll = HeroRagdoll.Get();
  engine::Camera* camera = CameraCTR ? CameraCTR->MainCamera() : nullptr;
  if (ragdoll && camera) {
    ragdoll->OnHeroDie(camera->GetTransform(), [this] { OnDeadComplete(); });
    return;
  }
  // Without a body to throw or a camera to throw it at, the crash still has to lead on to the
  // game-over panel: the body counts as having hit the screen at once.
  engine::Log::Warning(std::string("HeroMoveHandler ") + GetObject().Name() + ": no " +
                           (ragdoll ? "camera" : "ragdoll") + " to throw the body at; the crash ends at once",
                       GetObject().Name());
  OnDeadComplete();
}

// Both branches of Die end here, so DeadCompleteEvent is raised with or without a ragdoll.
void HeroMoveHandler::OnDeadComplete() {
  Play(SoundType::HIT_SCREEN);
  DeadCompleteEvent.Invoke();
}

void HeroMoveHandler::StopSlowMo() {
  if (Brannoc::SlowMoEffect* slow = SlowMoEffect.Get()) slow->ForceStopSlowMo();
}

// Instant acts on the time scale without a duration; otherwise the slowdown is given a third of
// the dash, the same share a near miss gets.
void HeroMoveHandler::SlowDown(bool Instant) {
  Brannoc::SlowMoEffect* slow = SlowMoEffect.Get();
  if (!slow) return;
  if (Instant)
    slow->SlowDownTimeScale();
  else
    slow->SlowDown(MoveTime / 3);
}

void HeroMoveHandler::StartDancing() {
  UpdateMeterial(false);
  if (engine::Animator* animator = Animator.Get()) {
    // A landing leaves IDLE at 1, so it is cleared before the win trigger is set.
    animator->SetInteger("IDLE", 0);
    animator->SetTrigger("Win1");
  }
}

}  // namespace Brannoc
