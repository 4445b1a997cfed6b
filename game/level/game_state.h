// GameState: the states of a level run, announced through LevelController::OnGameStateChange.
#pragma once

#include <cstdint>

namespace Brannoc {

enum class GameState : int32_t {
  NONE = 0,        // before the first state is entered
  START = 1,       // start screen of a level: hero idle, start overlay shown
  START_BACK = 2,  // start screen after leaving a run with the back button; the course stays
  GAME = 3,        // a run is in progress
  GAME_OVER = 4,   // the hero hit an obstacle: ragdoll flight, then the game-over panel
  FINISH = 5,      // the last obstacle was passed: win sequence, then the finish panel
  RESTART = 6,     // transient: the same level is reset and leads straight into GAME
  NEXT = 7,        // start screen of the next level after a win
};

// "START", "GAME_OVER", ...; "NONE" for a value outside the enumeration.
const char* GameStateName(GameState state);

}  // namespace Brannoc
