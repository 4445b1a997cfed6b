// The "Main" scene: the level being played. Built by code from templates of the "general" bundle
// (the hero, the HUD with the level pack browser, the camera rig, the course's markers and the default obstacle) plus the
// road, the light, the fever gauge, the object pool, the course builder, the back key's handler and the level controller,
// with every reference between them wired here.
//
//   engine::SceneManager::LoadScene(Constants::Scenes::MainScene);   // the loading scene does it
//
// The scene registers itself with the engine's scene manager under "Main". A template that the
// bundle does not hold is logged ("Main scene: no template <name> in the general bundle") and the
// part it would have made is left out; the level controller skips what is missing.
#pragma once

namespace Brannoc {

class LevelController;

// Builds the scene into the active one. Returns the level controller (null when Game is absent).
LevelController* BuildMainScene();
// Makes the templates the scene is built from ahead of time (the start-up does it while the
// loading screen stays), so that building it only copies them. Quiet: a template that is missing
// or does not load is reported when the scene is built.
void PrepareMainScene();

namespace MainScene {
// The objects' names, for tests and the bot.
inline constexpr const char* kHeroClickArea = "HeroClickArea";
inline constexpr const char* kRoad = "Road";
inline constexpr const char* kBackKeyHandler = "BackKeyHandler";
inline constexpr int kRoadLayer = 8;
// How many copies of each pooled marker and effect the pool makes at start.
inline constexpr int kPoolSize = 3;
}  // namespace MainScene

}  // namespace Brannoc
