// The loading scene's screen: a dark canvas (tagged "MainCanvas", so the terms panel of the first
// start finds it) with the game's title and the walk that follows the start-up's progress: a door
// and a walker heading for a mark on the right. Made by code, since the bundles that hold the
// interface's templates are loaded during the start-up it shows.
//
//   StartLoaderWalk* walk = BuildLoadingScreen();   // in the loading scene
//   walk->SetProgress(0.2f);
#pragma once

namespace Brannoc {

class StartLoaderWalk;

StartLoaderWalk* BuildLoadingScreen();

namespace LoadingScreen {
inline constexpr const char* kCanvas = "LoadingCanvas";
inline constexpr float kDoorStartX = -220;
inline constexpr float kWalkerStartX = -420;
inline constexpr float kAimX = 330;
}  // namespace LoadingScreen

}  // namespace Brannoc
