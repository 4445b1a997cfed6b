// Frame time, scaled time and the physics step.
//
//   float dt = Time::DeltaTime();            // scaled seconds of this frame (the fixed step in FixedUpdate)
//   Time::SetTimeScale(0.05f);               // slow motion: scaled time runs at 1/20
//   Time::SetFixedDeltaTime(0.05f * 0.02f);  // and the physics step with it
//
// Scaled time drives routines' Seconds, delayed calls, tweens and animation; unscaled time drives
// Realtime waits. Headless runs advance a fixed 1/60 s per frame.
#pragma once

#include <cstdint>

namespace engine {

struct Clock {
  double Time = 0;             // scaled seconds since start
  double UnscaledTime = 0;    // unscaled seconds since start
  double SceneLoadTime = 0;  // scaled time when the active scene loaded
  double FixedTime = 0;       // scaled time of the current physics step
  float DeltaTime = 0;
  float UnscaledDeltaTime = 0;
  float TimeScale = 1;
  float FixedDeltaTime = 0.02f;
  float MaximumDeltaTime = 0.1f;
  uint64_t FrameCount = 0;
  bool InFixedStep = false;
};

class Time {
 public:
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float TimeSinceStart();          // scaled
  static double TimeSinceStartPrecise();  // scaled, double precision
  static float UnscaledTime();
  static float RealtimeSinceStartup();    // same as unscaled time since start
  static float TimeSinceLevelLoad();
  static float TimeScale();
  static void SetTimeScale(float scale);  // negative values are rejected
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float step);  // takes effect from the next physics step
  static float FixedTime();
  static uint64_t FrameCount();
  static bool InFixedStep();
  // The clock of the running app (tests may read and adjust it).
  static Clock& Current();
  // Makes `clock` the one every reading above uses; the runtime sets its own while it runs and
  // null when it ends.
  static void SetCurrent(Clock* clock);
};

}  // namespace engine
