// brannoc: the game. The command line is the engine's (see the README); the game starts in its
// "Loading" scene, which brings up the managers and loads "Main".
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/app/app.h"
#include "engine/core/app_config.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/core/system.h"
#include "engine/platform/application.h"
#include "engine/platform/notifications.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/level/level_controller.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/game_ui.h"
#include "game/ui/start_loader_walk.h"

namespace {

// --exit-when-playable: at the end of the first frame in which the start screen takes a tap (the
// "Main" scene on its start state, and a tap on the start overlay would reach its button; the
// cover may still be fading out, letting taps through), logs "startup: playable after S s; the
// loading screen's minimum time M s" (S on the run's unscaled clock; M the walk's least time, 0
// without one, for the start-up benchmark to leave out) and quits.
class PlayableExit : public engine::System {
 public:
  void OnStart() override { enabled_ = engine::Host::Current().Config().ExitWhenPlayable; }
  void OnEndOfFrame() override {
    if (!enabled_ || done_) return;
    if (engine::SceneManager::ActiveSceneName() == Brannoc::Constants::Scenes::LoadingScene && min_show_ < 0)
      if (auto* walk = engine::FindObjectOfType<Brannoc::StartLoaderWalk>()) min_show_ = walk->MinWalkTime;
    if (!Playable()) return;
    done_ = true;
    char line[128];
    std::snprintf(line, sizeof line, "startup: playable after %.3f s; the loading screen's minimum time %.3f s",
                  double(engine::Time::UnscaledTime()), double(std::max(min_show_, 0.0f)));
    engine::Log::Info(line);
    engine::Application::Quit(0);
  }

 private:
  static bool Playable() {
    using namespace Brannoc;
    if (engine::SceneManager::ActiveSceneName() != Constants::Scenes::MainScene || !Game::Exist()) return false;
    LevelController* level = Game::Instance()->LevelController.Get();
    if (!level || level->CurrentGameState != GameState::START || !level->GameUI) return false;
    ClickToStartOverlay* overlay = level->GameUI->ClickToStartOverlay.Get();
    return overlay && overlay->TakesTap();
  }
  bool enabled_ = false;
  bool done_ = false;
  float min_show_ = -1;  // read from the loading screen's walk while "Loading" is up
};

BRANNOC_REGISTER_SYSTEM(PlayableExit, 900);

}  // namespace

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
