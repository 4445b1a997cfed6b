/*
 * Answers time queries from one Clock that SetCurrent installs and this code does not own. Every
 * reading and setter goes through Current, so a clock must be installed first and must outlive its
 * use here.
 */
#include "engine/time/time.h"

#include <cassert>

#include "engine/core/log.h"

namespace engine {

namespace {
Clock* g_clock = nullptr;
}  // namespace

Clock& Time::Current() {
  assert(g_clock && "no clock: create an App or a HeadlessRunner first");
  return *g_clock;
}

void Time::SetCurrent(Clock* clock) { g_clock = clock; }

// Code shared by frame and physics updates gets the right step: with the default 0.02 step, a call
// inside a fixed step returns 0.02 however long the frame took.
float Time::DeltaTime() {
  const Clock& c = Current();
  return c.InFixedStep ? c.FixedDeltaTime : c.DeltaTime;
}
float Time::UnscaledDeltaTime() { return Current().UnscaledDeltaTime; }
float Time::TimeSinceStart() { return float(Current().Time); }
double Time::TimeSinceStartPrecise() { return Current().Time; }
float Time::UnscaledTime() { return float(Current().UnscaledTime); }
float Time::RealtimeSinceStartup() { return float(Current().UnscaledTime); }
float Time::TimeSinceLevelLoad() { return float(Current().Time - Current().SceneLoadTime); }
float Time::TimeScale() { return Current().TimeScale; }

void Time::SetTimeScale(float scale) {
  // Written as a negated comparison so that NaN, which fails every comparison, is rejected too; 0
  // is accepted.
  if (!(scale >= 0.0f) || scale > 100.0f) {
    Log::Error("Time scale must be between 0 and 100; kept " + std::to_string(Current().TimeScale));
    return;
  }
  Current().TimeScale = scale;
}

float Time::FixedDeltaTime() { return Current().FixedDeltaTime; }

void Time::SetFixedDeltaTime(float step) {
  // NaN is rejected here as well, and zero is below the smallest step.
  if (!(step >= 0.0001f) || step > 10.0f) {
    Log::Error("Fixed step must be between 0.0001 and 10 seconds; kept " + std::to_string(Current().FixedDeltaTime));
    return;
  }
  Current().FixedDeltaTime = step;
}

float Time::FixedTime() { return float(Current().FixedTime); }
uint64_t Time::FrameCount() { return Current().FrameCount; }
bool Time::InFixedStep() { return Current().InFixedStep; }

}  // namespace engine
