// HeroAnimation: receives the animation events of the hero's clips. Take-off and landing move the
// body's plane down and back up; the end of the start animation unlocks the first dash.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Transform;
}

namespace Brannoc {

class HeroMoveHandler;

class HeroAnimation : public engine::Component {
  BRANNOC_COMPONENT(HeroAnimation)
 public:
  engine::Ref<engine::Transform> PlaneTransform;
  engine::Ref<Brannoc::HeroMoveHandler> HeroMove;
  float StartJumpY = -0.5f;

  void OnJumpStart();
  void OnJumpStop();
  void OnJumpComplete();
};

}  // namespace Brannoc
