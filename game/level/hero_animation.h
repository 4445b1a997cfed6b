// HeroAnimation: gives the hero's animator its controller and receives the animation events of the
// hero's clips. Take-off and landing move the body's plane down and back up; the end of the start
// animation unlocks the first dash.
//
// The controller (ControllerAsset, in the general bundle) is looked up when the hero wakes, not
// named by the template, so a missing or damaged controller or clip cannot take the whole hero
// down with it: it is logged once with its name and the hero stands in its idle pose, its start
// animation still ends with OnJumpComplete after StartAnimationTime, and the run goes on.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Animator;
class AnimatorController;
class Transform;
}  // namespace engine

namespace Brannoc {

class HeroMoveHandler;

class HeroAnimation : public engine::Component {
  BRANNOC_COMPONENT(HeroAnimation)
 public:
  engine::Ref<engine::Transform> PlaneTransform;
  engine::Ref<Brannoc::HeroMoveHandler> HeroMove;
  float StartJumpY = -0.5f;
  // The animator to drive (the one on this object when not set) and its controller's asset name.
  engine::Ref<engine::Animator> Animator;
  std::string ControllerAsset = "hero_Hero.controller";
  // Seconds the start animation of the stand-in controller takes.
  static constexpr float StartAnimationTime = 1.0f;

  void OnJumpStart();
  void OnJumpStop();
  void OnJumpComplete();

  // The stand-in for a controller that cannot be loaded: the same parameters, the idle pose, and a
  // start state that raises OnJumpComplete at its end.
  static std::shared_ptr<engine::AnimatorController> IdlePoseController();

  void Awake() override;

 private:
  std::shared_ptr<engine::AnimatorController> LoadController() const;
};

}  // namespace Brannoc
