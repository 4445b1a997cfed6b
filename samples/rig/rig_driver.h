// Drives the rig's animator from the keyboard and reports what it does in the log:
//   SPACE jump, F fly, B bored, W win (dance), R start over (back to idle).
// Left alone in idle for BoredAfter seconds, the rig gets bored by itself.
#pragma once

#include <string>

#include "engine/anim/animator.h"
#include "engine/scene/component.h"

namespace rig {

class RigDriver : public engine::Component {
  BRANNOC_COMPONENT(RigDriver)

 public:
  float BoredAfter = 6;

  // Animation events of the rig's clips.
  void OnJumpStart();
  void OnJumpStop();
  void OnFlyEnd();
  // The boredom timer's call.
  void SetBored();

 private:
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  engine::Animator* animator_ = nullptr;
  std::string shown_state_;
};

}  // namespace rig
