/*
 * Runs slow motion as one coroutine that writes the engine's global time scale and physics step.
 * StartSlowMo and SlowDown both go through Begin, and IsSlowMo decides which of the two acts, so a
 * dash and a near miss do not both start a sequence. Begin cancels the running sequence before it
 * starts another, and ForceStopSlowMo cancels it and restores both values at once.
 */
#include "game/level/slow_motion_effect.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(SlowMoEffect) {
  r.Field("SlowMoCoeff", &SlowMoEffect::SlowMoCoeff);
  r.Field("SlowMoEndTimeCoeff", &SlowMoEffect::SlowMoEndTimeCoeff);
  r.Field("SlowMoStartTimeCoeff", &SlowMoEffect::SlowMoStartTimeCoeff);
  r.Field("ReturnToSpeedCoeff", &SlowMoEffect::ReturnToSpeedCoeff);
}

namespace {

// Refuses zero, negatives, NaN and infinity. The fallbacks passed by Awake repeat the initial
// values in the header, so change both together.
void Check(float& field, float fallback, const char* name, const engine::Object& where) {
  if (std::isfinite(field) && field > 0) return;
  engine::Log::Error("SlowMoEffect " + where.Name() + ": " + name + " " + std::to_string(field) +
                         " is not a positive number; " + std::to_string(fallback) + " is used",
                     where.Name());
  field = fallback;
}

}  // namespace

void SlowMoEffect::Awake() {
  // A time scale of 0 would stop the game for good, and a return rate of 0 never ends the ramp.
  Check(SlowMoCoeff, 0.05f, "SlowMoCoeff", GetObject());
  Check(SlowMoEndTimeCoeff, 0.33f, "SlowMoEndTimeCoeff", GetObject());
  Check(SlowMoStartTimeCoeff, 0.5f, "SlowMoStartTimeCoeff", GetObject());
  Check(ReturnToSpeedCoeff, 0.5f, "ReturnToSpeedCoeff", GetObject());
}

void SlowMoEffect::Begin(float t) {
  StopAllRoutines();
  if (!std::isfinite(t) || t < 0) {
    engine::Log::Error("SlowMoEffect " + GetObject().Name() + ": move time " + std::to_string(t) +
                           " is not a number of seconds; no slow motion",
                       GetObject().Name());
    return;
  }
  StartRoutine(SlowMotionEffect(t));
}

void SlowMoEffect::StartSlowMo(float MoveTime) {
  if (IsSlowMo) Begin(MoveTime);
}

void SlowMoEffect::SlowDown(float MoveTime) {
  if (!IsSlowMo) Begin(MoveTime);
}

void SlowMoEffect::SlowDownTimeScale() {
  engine::Time::SetTimeScale(SlowMoCoeff);
  // The step is computed from the scale just set, so the order matters: 0.05 x 0.02 gives 0.001 s.
  engine::Time::SetFixedDeltaTime(engine::Time::TimeScale() * kNormalFixedStep);
}

void SlowMoEffect::ForceStopSlowMo() {
  StopAllRoutines();
  engine::Time::SetTimeScale(1);
  engine::Time::SetFixedDeltaTime(kNormalFixedStep);
}

engine::Routine SlowMoEffect::SlowMotionEffect(float t) {
  // With t = 0.6 and the defaults this waits 0.3 s, drops the scale, then holds it for 0.198 s.
  co_await engine::Seconds(t * SlowMoStartTimeCoeff);
  SlowDownTimeScale();
  co_await engine::Seconds(t * SlowMoEndTimeCoeff);
  while (engine::Time::TimeScale() < 1) {
    engine::Time::SetTimeScale(engine::Time::TimeScale() + engine::Time::DeltaTime() * ReturnToSpeedCoeff);
    co_await engine::NextFrame();
  }
  // The last increment can overshoot 1, so the scale is set exactly. The physics step keeps its
  // shrunk value through the ramp and returns only here.
  engine::Time::SetTimeScale(1);
  engine::Time::SetFixedDeltaTime(kNormalFixedStep);
}

}  // namespace Brannoc
