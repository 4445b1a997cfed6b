// The "Loading" scene: makes Game with its managers on one kept object, loads the local content
// (settings, translations, bundles) and the profile, and loads "Main".
//
// The scene registers itself with the engine's scene manager (the program starts it first).
#pragma once

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace Brannoc {

class Game;
class StartLoaderWalk;

// The start-up sequence of the loading scene.
class GameStarter : public engine::Component {
  BRANNOC_COMPONENT(GameStarter)
 public:
  engine::Ref<Brannoc::Game> Game;
  engine::Ref<StartLoaderWalk> WalkLoader;  // the loading screen's walk; may be absent
  float StartTime = 0;

  void Start() override;

 private:
  engine::Routine StartUpRoutine();
  engine::Routine SecondRoutine();
  void LoadMainScene();
  void SetProgress(float progress);
};

// Builds the scene: the Game object with every manager, and the GameStarter.
void BuildLoadingScene();
// The Game object with every manager (used by the scene and by tests that need the managers
// without the start-up sequence).
Brannoc::Game* CreateGameWithManagers();

}  // namespace Brannoc
