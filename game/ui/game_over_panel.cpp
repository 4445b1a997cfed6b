/*
 * Reports how far a run got and leads on from it. Init sets the text, binds the overlay and may
 * start the revive timer; Show then activates the panel and fades it in. Both ways out go through
 * Hide, which fades the panel and destroys its object.
 */
#include "game/ui/game_over_panel.h"

#include <cmath>
#include <string>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"
#include "game/core/game.h"
#include "game/level/level_controller.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(GameOverPanel) {
  r.Field("CGroup", &GameOverPanel::CGroup);
  r.Field("CompletedAtText", &GameOverPanel::CompletedAtText);
  r.Field("FadeTime", &GameOverPanel::FadeTime);
  r.Field("OverlayButton", &GameOverPanel::OverlayButton);
  r.Field("ReviveTimer", &GameOverPanel::ReviveTimer);
}

int GameOverPanel::ProgressPercent(float Progress) {
  // In single precision, as the progress is kept: 0.42 of the course shows as 42.
  const float clamped = Progress < 0 ? 0.0f : Progress;
  // Truncation never rounds up: 0.999 gives 99. There is no upper limit, so 1.5 would give 150.
  return int(std::trunc(clamped * 100.0f));
}

bool GameOverPanel::LevelAllowsRevive() {
  if (!Game::Exist()) return false;
  const LevelController* level = Game::Instance()->LevelController.Get();
  return level && level->ShowRevive();
}

void GameOverPanel::Init(float Progress, std::function<void()> callback, std::function<void()> OnReviveClick) {
  ClickCallback = std::move(callback);
  if (engine::Text* text = CompletedAtText.Get())
    text->SetText(UISupport::Translate("SID_COMPLETEDAT") + " " + std::to_string(ProgressPercent(Progress)) + "%");
  if (engine::Button* overlay = OverlayButton.Get()) overlay_click_ = overlay->OnClick.Add([this] { HideOnClick(); });
  // The timer gets plain Hide as its second callback, not HideOnClick, so when it closes the panel
  // ClickCallback isn't run.
  if (OnReviveClick && LevelAllowsRevive())
    if (Brannoc::ReviveTimer* timer = ReviveTimer.Get()) timer->StartTimer(std::move(OnReviveClick), [this] { Hide(); });
}

void GameOverPanel::Show() {
  GetObject().SetActive(true);
  if (engine::Button* overlay = OverlayButton.Get()) overlay->SetEnabled(true);
  if (engine::CanvasGroup* group = CGroup.Get()) engine::Tweens::Fade(*group, 1, FadeTime);
}

void GameOverPanel::HideOnClick() {
  // Hide comes first, so the overlay is already disabled when the callback runs.
  Hide();
  if (ClickCallback) ClickCallback();
}

void GameOverPanel::Hide() {
  if (engine::Button* overlay = OverlayButton.Get()) overlay->SetEnabled(false);
  engine::CanvasGroup* group = CGroup.Get();
  // With no group there is nothing to fade, so the object is destroyed without waiting.
  if (!group) {
    engine::Destroy(&GetObject());
    return;
  }
  // Nothing on a panel that is going away takes a tap: neither the overlay nor the revive button
  // (a second tap would restart or ask for the ad twice).
  group->SetInteractable(false);
  // Stops a fade-in that is still running, which would pull the alpha against the fade-out.
  engine::Tweens::KillTweensOf(group);
  engine::Tweens::Fade(*group, 0, FadeTime).OnComplete([this] { engine::Destroy(&GetObject()); });
}

}  // namespace Brannoc
