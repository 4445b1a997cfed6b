/*
 * Drives a Runtime one fixed-length frame at a time, with input fed in by the caller. Each runner
 * gives its Runtime a temporary data folder, made before it and removed after it.
 */
#include "engine/app/headless_runner.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {

HeadlessRunner::HeadlessRunner(HeadlessOptions options) : frame_time_(options.FrameTime) {
  // A frame that takes no time would never let time pass: AdvanceSeconds would not return.
  if (!(frame_time_ > 0.0f) || !std::isfinite(frame_time_))
    throw std::invalid_argument("HeadlessRunner: frame time must be a positive number of seconds, not " + std::to_string(frame_time_));
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/brannoc-test-XXXXXX";
  // mkdtemp fills in the XXXXXX in place. If it fails, data_dir_ stays empty and the destructor
  // has nothing to remove.
  if (char* made = mkdtemp(tmpl.data())) data_dir_ = made;
  AppConfig config;
  config.Headless = true;
  config.DataDir = data_dir_;
  config.Seed = options.Seed;
  config.Width = options.Width;
  config.Height = options.Height;
  config.FixedFrameTime = options.FrameTime;
  config.Lang = options.Lang;
  config.Server = options.Server;
  runtime_ = std::make_unique<Runtime>(config);
}

HeadlessRunner::~HeadlessRunner() {
  // The systems shut down here, while the data folder still exists.
  runtime_.reset();
  if (!data_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }
}

void HeadlessRunner::LoadScene(const std::string& name) { runtime_->LoadSceneNow(name); }

void HeadlessRunner::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    // Taken before the frame, so a key pressed while it runs is held through the next one.
    auto releases = std::move(keys_up_after_next_frame_);
    keys_up_after_next_frame_.clear();
    runtime_->Frame(frame_time_);
    for (KeyCode key : releases) runtime_->GetInput().KeyUp(key);
  }
}

int HeadlessRunner::AdvanceSeconds(float seconds) {
  // The slack absorbs rounding: a sum of steps ending a hair short of the target would otherwise
  // cost one more frame. Zero or negative seconds run none.
  double end = runtime_->GetClock().UnscaledTime + double(seconds) - 1e-6;
  int frames = 0;
  while (runtime_->GetClock().UnscaledTime < end) {
    Step();
    ++frames;
  }
  return frames;
}

void HeadlessRunner::PointerDown(Vector2 p, int id) { runtime_->GetInput().PointerDown(id, p); }
void HeadlessRunner::PointerMove(Vector2 p, int id) { runtime_->GetInput().PointerMove(id, p); }
void HeadlessRunner::PointerUp(Vector2 p, int id) { runtime_->GetInput().PointerUp(id, p); }

void HeadlessRunner::Tap(Vector2 p, int id) { runtime_->GetInput().Tap(id, p); }

void HeadlessRunner::PressKey(KeyCode key) {
  runtime_->GetInput().KeyDown(key);
  keys_up_after_next_frame_.push_back(key);
}

}  // namespace engine
