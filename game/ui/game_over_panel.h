// GameOverPanel: how far the run got ("Completed at 42%"), a tap anywhere to go on, and the
// revive offer while the level controller still allows one. Not a stacked panel: it destroys
// itself after it has faded out.
//
//   panel->Init(0.42f, on_tap, on_revive);   // the offer only with on_revive and ShowRevive
//   panel->Show();
#pragma once

#include <functional>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/ui/revive_timer.h"

namespace Brannoc {

class GameOverPanel : public engine::Component {
  BRANNOC_COMPONENT(GameOverPanel)
 public:
  engine::Ref<engine::CanvasGroup> CGroup;
  engine::Ref<engine::Text> CompletedAtText;
  float FadeTime = 0.3f;
  engine::Ref<engine::Button> OverlayButton;
  engine::Ref<Brannoc::ReviveTimer> ReviveTimer;
  std::function<void()> ClickCallback;

  void Init(float Progress, std::function<void()> ClickCallback, std::function<void()> OnReviveClick);
  void Show();
  void HideOnClick();
  void Hide();

  // The percentage shown for a progress (a fraction of the course): clamped below at 0, times 100,
  // truncated toward zero.
  static int ProgressPercent(float Progress);
  // Whether the level controller still offers a revive in this run (false without one).
  static bool LevelAllowsRevive();

 private:
  engine::EventHandle overlay_click_ = 0;
};

}  // namespace Brannoc
