/*
 * Turns off the referenced animator, or one found on the same object, then switches the object off
 * and on, which happens even when no animator was found.
 */
#include "game/visuals/disable_animator.h"

#include "engine/anim/animator.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(DisableAnimator) {
  r.Field("Animator", &DisableAnimator::Animator);
  r.Method("Disable", &DisableAnimator::Disable);
}

void DisableAnimator::Disable() {
  engine::Animator* animator = Animator.Get();
  if (!animator) animator = GetComponent<engine::Animator>();
  if (animator) animator->SetEnabled(false);
  GetObject().SetActive(false);
  GetObject().SetActive(true);
}

}  // namespace Brannoc
