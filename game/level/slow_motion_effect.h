// SlowMoEffect: the slow motion of the game, through the engine's global time scale and physics
// step (the only component that changes them; the finish line only puts the step back). One
// sequence at a time: wait, drop to SlowMoCoeff, hold, ramp back to normal speed.
//
//   slow->SetSlowMo(true);              // fever: every dash runs the sequence
//   slow->StartSlowMo(hero->MoveTime);  // at a dash start; acts only in fever
//   slow->SlowDown(hero->MoveTime / 3); // a near miss; acts only outside fever
//   slow->ForceStopSlowMo();            // normal time at once
//
// During the slow phase the physics step shrinks with the time scale (scale x 0.02), so physics
// runs as often in real time as at normal speed. Coefficients that are not positive numbers are
// logged when the component wakes and replaced by their defaults.
#pragma once

#include "engine/routine/routine.h"
#include "engine/scene/component.h"

namespace Brannoc {

class SlowMoEffect : public engine::Component {
  BRANNOC_COMPONENT(SlowMoEffect)
 public:
  static constexpr float kNormalFixedStep = 0.02f;

  float SlowMoCoeff = 0.05f;
  float SlowMoEndTimeCoeff = 0.33f;
  float SlowMoStartTimeCoeff = 0.5f;
  float ReturnToSpeedCoeff = 0.5f;
  bool IsSlowMo = false;

  void SetSlowMo(bool On) { IsSlowMo = On; }
  void StartSlowMo(float MoveTime);
  void SlowDown(float MoveTime);
  void SlowDownTimeScale();
  void ForceStopSlowMo();

  void Awake() override;

 private:
  engine::Routine SlowMotionEffect(float t);
  void Begin(float t);
};

}  // namespace Brannoc
