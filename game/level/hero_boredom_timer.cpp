/*
 * Keeps a one-shot delayed call going in a loop: InvokeBoredom schedules SetBored, and SetBored
 * fires the animator trigger and calls InvokeBoredom again. CancelBoredom breaks the loop by
 * dropping the pending call.
 */
#include "game/level/hero_boredom_timer.h"

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(BoredomTimer) {
  r.Field("TimeBetween", &BoredomTimer::TimeBetween);
  r.Field("Animator", &BoredomTimer::Animator);
  r.Method("SetBored", &BoredomTimer::SetBored);
}

void BoredomTimer::InvokeBoredom() {
  if (!Animator) Animator = GetComponent<engine::Animator>();
  // Dropping the pending call first keeps a single chain when this is called twice; otherwise two
  // would run side by side and fire the trigger too often.
  CancelInvoke();
  if (!std::isfinite(TimeBetween) || TimeBetween <= 0) {
    // A wait of no time would fire the trigger every frame.
    engine::Log::Error("BoredomTimer " + GetObject().Name() + ": time between " + std::to_string(TimeBetween) +
                           " is not a positive number of seconds; the hero does not get bored",
                       GetObject().Name());
    return;
  }
  Invoke("SetBored", TimeBetween);
}

void BoredomTimer::CancelBoredom() { CancelInvoke(); }

void BoredomTimer::SetBored() {
  if (engine::Animator* animator = Animator.Get()) animator->SetTrigger("Bored");
  InvokeBoredom();
}

}  // namespace Brannoc
