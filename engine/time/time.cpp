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

float Time::DeltaTime() {
  const Clock& c = Current();
  return c.in_fixed_step ? c.fixed_delta_time : c.delta_time;
}
float Time::UnscaledDeltaTime() { return Current().unscaled_delta_time; }
float Time::TimeSinceStart() { return float(Current().time); }
double Time::TimeSinceStartPrecise() { return Current().time; }
float Time::UnscaledTime() { return float(Current().unscaled_time); }
float Time::RealtimeSinceStartup() { return float(Current().unscaled_time); }
float Time::TimeSinceLevelLoad() { return float(Current().time - Current().scene_load_time); }
float Time::TimeScale() { return Current().time_scale; }

void Time::SetTimeScale(float scale) {
  if (!(scale >= 0.0f) || scale > 100.0f) {
    Log::Error("Time scale must be between 0 and 100; kept " + std::to_string(Current().time_scale));
    return;
  }
  Current().time_scale = scale;
}

float Time::FixedDeltaTime() { return Current().fixed_delta_time; }

void Time::SetFixedDeltaTime(float step) {
  if (!(step >= 0.0001f) || step > 10.0f) {
    Log::Error("Fixed step must be between 0.0001 and 10 seconds; kept " + std::to_string(Current().fixed_delta_time));
    return;
  }
  Current().fixed_delta_time = step;
}

float Time::FixedTime() { return float(Current().fixed_time); }
uint64_t Time::FrameCount() { return Current().frame_count; }
bool Time::InFixedStep() { return Current().in_fixed_step; }

}  // namespace engine
