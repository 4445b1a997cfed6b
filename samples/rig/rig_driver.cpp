/*
 * Turns key presses into animator triggers and logs the state changes that follow. A repeating
 * timer plays the part of a key when none is pressed, and each bound key restarts it. Clip events
 * come back in through the registered method names.
 */
#include "rig_driver.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace rig {

using namespace engine;

BRANNOC_REGISTER_COMPONENT(RigDriver) {
  r.Field("BoredAfter", &RigDriver::BoredAfter);
  // The clips' events and the timer call these methods by name, so the strings must match theirs.
  r.Method("OnJumpStart", &RigDriver::OnJumpStart);
  r.Method("OnJumpStop", &RigDriver::OnJumpStop);
  r.Method("OnFlyEnd", &RigDriver::OnFlyEnd);
  r.Method("SetBored", &RigDriver::SetBored);
}

void RigDriver::Start() {
  animator_ = GetComponent<Animator>();
  if (BoredAfter > 0) InvokeRepeating("SetBored", BoredAfter, BoredAfter);
}

void RigDriver::Update() {
  if (!animator_) return;
  struct Binding {
    KeyCode key;
    const char* trigger;
  } bindings[] = {{KeyCode::SPACE, "Jump"}, {KeyCode::F, "Fly"}, {KeyCode::B, "Bored"}, {KeyCode::W, "Win"}, {KeyCode::R, "StartOver"}};
  for (const Binding& b : bindings)
    if (Input::GetKeyDown(b.key)) {
      animator_->SetTrigger(b.trigger);
      // A fresh key press restarts the wait for boredom.
      CancelInvoke("SetBored");
      if (BoredAfter > 0) InvokeRepeating("SetBored", BoredAfter, BoredAfter);
    }
}

// The animator has run by now: its state is this frame's.
void RigDriver::LateUpdate() {
  if (!animator_) return;
  std::string state = animator_->GetCurrentStateInfo().Name;
  // During a blend the target counts as the state, so a jump is logged as it begins.
  if (animator_->IsInTransition()) state = animator_->GetNextStateInfo().Name;
  if (state != shown_state_) {
    shown_state_ = state;
    Log::Info("Rig: " + state);
  }
}

void RigDriver::SetBored() {
  // Calls outside a settled Idle are dropped; the timer tries again BoredAfter seconds later.
  if (animator_ && !animator_->IsInTransition() && animator_->GetCurrentStateInfo().Name == "Idle") animator_->SetTrigger("Bored");
}

void RigDriver::OnJumpStart() { Log::Info("Rig: take-off"); }
void RigDriver::OnJumpStop() { Log::Info("Rig: landing"); }
void RigDriver::OnFlyEnd() { Log::Info("Rig: fly finished"); }

}  // namespace rig
