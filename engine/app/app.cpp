#include "engine/app/app.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace engine {

int App::Run() {
  Runtime runtime(config_);
  std::string first = config_.StartScene.empty() ? FirstRegisteredScene() : config_.StartScene;
  if (!first.empty()) {
    // A scene asked for by name that does not exist is a failed run, not an empty one.
    if (!SceneManager::IsRegistered(first)) {
      Log::Error("Scene '" + first + "' couldn't be loaded because it has not been registered");
      return 2;
    }
    runtime.LoadSceneNow(first);
  }
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  const float headless_dt = config_.FixedFrameTime;
  // A screenshot without a frame limit ends the run with the frame it is written in.
  int64_t frames = config_.Frames;
  if (frames < 0 && !config_.Screenshot.empty()) frames = config_.ScreenshotFrame;
  for (int64_t frame = 0; frames < 0 || frame < frames; ++frame) {
    if (runtime.QuitRequested()) break;
    float dt = headless_dt;
    // A windowed run that writes a screenshot steps the fixed frame time too, so that the frame it
    // names shows the same moment of the game on every machine.
    if (!config_.Headless && config_.Screenshot.empty()) {
      auto now = clock::now();
      dt = frame == 0 ? headless_dt : std::chrono::duration<float>(now - last).count();
      // Without vsync a frame never runs faster than 240 per second.
      if (dt < 1.0f / 240.0f) {
        std::this_thread::sleep_for(std::chrono::duration<float>(1.0f / 240.0f - dt));
        now = clock::now();
        dt = std::chrono::duration<float>(now - last).count();
      }
      last = now;
    }
    runtime.Frame(dt);
  }
  return runtime.ExitCode();
}

int App::Main(int argc, const char* const* argv) {
  std::string error;
  AppConfig config = AppConfig::Parse(argc, argv, error);
  if (error == "help") {
    std::printf("Usage: %s [options]\n%s", argc > 0 ? argv[0] : "brannoc", AppConfig::Usage());
    return 0;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", argc > 0 ? argv[0] : "brannoc", error.c_str(), AppConfig::Usage());
    return 2;
  }
  return App(std::move(config)).Run();
}

}  // namespace engine
