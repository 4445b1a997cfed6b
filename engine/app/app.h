// The program's main loop.
//
//   int main(int argc, char** argv) {
//     engine::SceneManager::Register("Main", BuildMain);
//     return engine::App::Main(argc, argv);          // parses the command line and runs
//   }
//
// Windowed runs measure real frame times (the window system waits for vsync); headless runs
// (--headless) advance a fixed 1/60 s per frame, so a seed and a script give the same run every time.
#pragma once

#include <string>

#include "engine/core/app_config.h"

namespace engine {

class App {
 public:
  explicit App(AppConfig config) : config_(std::move(config)) {}
  // Loads the start scene (or the first registered one) and runs until quit or the frame limit.
  int Run();
  // Parses the command line (printing usage or the error) and runs.
  static int Main(int argc, const char* const* argv);

 private:
  AppConfig config_;
};

std::string FirstRegisteredScene();

}  // namespace engine
