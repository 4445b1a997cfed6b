// LoaderBetween: the full-screen cover that hides a change of state of the main scene (a restart,
// the next level, the way back to the start screen).
//
//   co_await loader->ShowHideOverlay([this] { SetCurrentGameState(GameState::RESTART); });
//   co_await loader->Show();   // cover in (0.5 s unless the scene says otherwise)
//   co_await loader->Hide();   // cover out, then deactivated
//   co_await loader->Hide(true);  // the same, letting taps through to what it uncovers meanwhile
//
// The routines run on the caller's component when awaited there; started with StartRoutine on
// the loader they belong to the loader.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/image.h"

namespace Brannoc {

class LoaderBetween : public engine::Component {
  BRANNOC_COMPONENT(LoaderBetween)
 public:
  static constexpr float DEFAULT_TIME = 0.5f;

  float timeToShowHide = -1;  // seconds per fade; -1 until the first show or hide (then 0.5)
  engine::Ref<engine::Image> LoaderBcgrImage;

  engine::Routine Show();
  // Fades the cover out, then deactivates it, unless a Show began meanwhile (the cover is shown
  // again and stays). let_taps_through: from the start of the fade the cover no longer holds taps
  // back, so the screen it uncovers takes them at once (until the next Show).
  engine::Routine Hide(bool let_taps_through = false);
  engine::Routine ShowHideOverlay(std::function<void()> ActionBetween);

 private:
  void ResolveTime();
  void HoldTapsAgain();

  uint64_t shows_ = 0;          // Shows begun, so that a Hide can tell one began during its fade
  bool letting_taps_ = false;   // the image's raycast target was turned off by Hide(true)
};

}  // namespace Brannoc
