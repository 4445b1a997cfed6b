/*
 * Runs a panel's opening and closing fades, with input off during both. IsShowingAnim and
 * IsClosing keep the two from overlapping, and the finish callback comes last, since its receiver
 * may remove the panel.
 */
#include "game/ui/base_panel.h"

#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

void BasePanel::InitCloseCallbacks(PanelCallback closeStart, PanelCallback closeFinish) {
  CloseStartCallback = std::move(closeStart);
  CloseFinishCallback = std::move(closeFinish);
}

void BasePanel::Show() {
  engine::CanvasGroup* group = PanelCanvasGroup.Get();
  if (group) group->SetInteractable(false);
  IsShowingAnim = true;
  if (group) {
    group->SetAlpha(0);
    engine::Tweens::Fade(*group, 1, SHOW_HIDE_TIME).OnComplete([this, group] {
      IsShowingAnim = false;
      group->SetInteractable(true);
    });
  } else {
    // With no group there is no fade to clear the flag, and Close would be refused from then on.
    IsShowingAnim = false;
  }
  PlayAppearSound();
}

void BasePanel::Close() {
  if (IsShowingAnim || IsClosing) return;
  // Set before the callbacks, so a Close made from inside one returns at once.
  IsClosing = true;
  engine::CanvasGroup* group = PanelCanvasGroup.Get();
  if (group) group->SetInteractable(false);
  if (CloseStartCallback) CloseStartCallback(this);
  if (!group) {
    if (CloseFinishCallback) CloseFinishCallback(this);
    return;
  }
  engine::Tweens::KillTweensOf(group);
  engine::Tweens::Fade(*group, 0, SHOW_HIDE_TIME).OnComplete([this] {
    if (CloseFinishCallback) CloseFinishCallback(this);
  });
}

void BasePanel::PlayAppearSound() { UISupport::PlaySound(AppearSound); }

}  // namespace Brannoc
