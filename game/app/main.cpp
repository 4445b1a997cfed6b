// brannoc: the game. The command line is the engine's (see the README); the game starts in its
// "Loading" scene, which brings up the managers and loads "Main".
#include <cstdio>
#include <string>

#include "engine/app/app.h"
#include "engine/core/app_config.h"
#include "engine/platform/notifications.h"
#include "game/core/constants.h"

int main(int argc, char** argv) {
  std::string error;
  engine::AppConfig config = engine::AppConfig::Parse(argc, argv, error);
  const char* program = argc > 0 ? argv[0] : "brannoc";
  if (error == "help") {
    std::printf("Usage: %s [options]\n%s", program, engine::AppConfig::Usage());
    return 0;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), engine::AppConfig::Usage());
    return 2;
  }
  if (config.DeliverNotifications) return engine::RunNotificationDelivery(config);
  config.StartScene = Brannoc::Constants::Scenes::LoadingScene;
  return engine::App(std::move(config)).Run();
}
