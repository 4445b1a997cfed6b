// DisableAnimator: stops an animation state machine from the scene (an animation event or a
// control): the animator is disabled, then its own object is switched off and on again.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Animator;
}

namespace Brannoc {

class DisableAnimator : public engine::Component {
  BRANNOC_COMPONENT(DisableAnimator)
 public:
  engine::Ref<engine::Animator> Animator;  // its own when not set

  void Disable();
};

}  // namespace Brannoc
