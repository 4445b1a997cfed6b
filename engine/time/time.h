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
  double time = 0;             // scaled seconds since start
  double unscaled_time = 0;    // unscaled seconds since start
  double scene_load_time = 0;  // scaled time when the active scene loaded
  double fixed_time = 0;       // scaled time of the current physics step
  float delta_time = 0;
  float unscaled_delta_time = 0;
  float time_scale = 1;
  float fixed_delta_time = 0.02f;
  float maximum_delta_time = 0.1f;
  uint64_t frame_count = 0;
  bool in_fixed_step = false;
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
