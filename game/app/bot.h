// The bot of `brannoc --bot`: it plays like a person, through the real input path only. Each
// frame, before the input reaches the game, it looks at the screen's state and may put a finger
// down at the screen's centre (lifted the next frame):
//   - on a start screen, when the tap-to-start overlay is up;
//   - during a run, when the hero is ready to dash: first on the tap-to-jump hint, then whenever a
//     sweep of the hero's collision shape along its next dash, against the obstacles as they stand
//     (they hold still during a dash), is clear; after kPatienceSeconds of game time (slow motion
//     slows the obstacles and the wait alike) of a blocked path before one dash it taps anyway, as
//     a person would;
//   - on the game-over and the level-complete panels, once they have faded in;
// and, before all of these, on a stacked panel over the screen once it has faded in and been read
// (kPanelTapDelayFrames): the terms panel of a first start on its accept button, any other (the
// rate-us request after a won level) on its close button. A full-screen house ad over everything
// is watched until its countdown has run out (a rewarded ad's reward) and closed with a tap on its
// close button. The bot restarts from the game-over panel; it does not take the revive offer.
// It never calls game code that moves the hero. It writes one plain log line for each finished
// level, each crash and each game over:
//   "bot: level finished pack 1 level 3 points 55 frame 1234"
//   "bot: crash pack 1 level 4 points 12 frame 1500"
//   "bot: game over pack 1 level 4 points 12 frame 1590"
//   "bot: interstitial pack 1 level 4 frame 1700"      (a full-screen ad came up; or "rewarded ad")
// (pack and level counted from 1 in the playing position of the run; a random level after the
// last pack is "random N", N counting all the levels the player has completed before it, plus one).
//
// The bot is an engine system registered with the program; it does nothing unless the command
// line has --bot. Counts(): what it has seen, for the bench.
#pragma once

#include <cstdint>

namespace Brannoc::Bot {

inline constexpr float kPatienceSeconds = 10;  // of a blocked path before one dash
inline constexpr int kPanelTapDelayFrames = 12;  // a person reads the panel before tapping

struct Tally {
  int LevelsFinished = 0;
  int Crashes = 0;
  int GameOvers = 0;
  int Taps = 0;
};

// What the running bot has counted since the app started (zero without --bot).
Tally Counts();

}  // namespace Brannoc::Bot
