// Runs the real engine without a window, a frame at a time: the fixture of every game test.
//
//   HeadlessRunner run;                  // fresh data folder, seed 1, 1/60 s frames
//   run.LoadScene("Main");
//   run.Step(10);                        // ten frames
//   run.AdvanceSeconds(0.6f);            // as many frames as 0.6 s of unscaled time takes
//   run.Tap({270, 480});                 // a whole tap in the next frame (a button clicks)
//   EXPECT_EQ(...);
#pragma once

#include <chrono>
#include <memory>
#include <thread>
#include <string>

#include "engine/app/runtime.h"
#include "engine/core/app_config.h"
#include "engine/core/math.h"
#include "engine/input/input.h"

namespace engine {

struct HeadlessOptions {
  uint64_t Seed = 1;
  int Width = 540, Height = 960;
  float FrameTime = 1.0f / 60.0f;
  std::string Lang{};
  std::string Server{};
};

class HeadlessRunner {
 public:
  // Throws std::invalid_argument unless options.FrameTime is a positive number of seconds.
  explicit HeadlessRunner(HeadlessOptions options = {});
  ~HeadlessRunner();
  HeadlessRunner(const HeadlessRunner&) = delete;
  HeadlessRunner& operator=(const HeadlessRunner&) = delete;

  Runtime& GetRuntime() { return *runtime_; }
  const std::string& DataDir() const { return data_dir_; }
  float FrameTime() const { return frame_time_; }

  void LoadScene(const std::string& name);
  void Step(int frames = 1);
  // Steps frames until at least `seconds` of unscaled time have passed; returns the frames run.
  int AdvanceSeconds(float seconds);
  // Steps until `done()` holds or `max_frames` have run; true when it held.
  template <class F>
  [[nodiscard]] bool StepUntil(F done, int max_frames = 6000) {
    for (int i = 0; i < max_frames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // For work done outside the frame (worker threads, the network): steps frames, pausing a
  // millisecond between them, until `done()` holds or `real_seconds` of wall-clock time have
  // passed; true when it held. Frame counts say nothing about how long a thread takes.
  template <class F>
  [[nodiscard]] bool WaitUntil(F done, double real_seconds = 30.0) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(real_seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= give_up) return done();
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void PointerDown(Vector2 position, int id = 0);
  void PointerMove(Vector2 position, int id = 0);
  void PointerUp(Vector2 position, int id = 0);
  // A tap that lands in the next step: the interface gets its press and release in that frame
  // (a button's click runs in it) and the game sees the touch BEGAN there, ENDED in the frame
  // after. The same finger taps again from the step after that (InputState::Tap).
  void Tap(Vector2 position, int id = 0);
  void PressKey(KeyCode key);  // down for one frame

 private:
  std::string data_dir_;
  float frame_time_;
  std::unique_ptr<Runtime> runtime_;
  std::vector<KeyCode> keys_up_after_next_frame_;
};

}  // namespace engine
