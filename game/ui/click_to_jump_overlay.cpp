/*
 * Fades a hint in when shown and out when tapped, then deactivates its own object. IsHiding is set
 * by the tap and cleared by the next Show, so further taps during the fade do nothing. Without a
 * canvas group the hint disappears at once.
 */
#include "game/ui/click_to_jump_overlay.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ClickToJumpOverlay) {
  r.Field("OverlayButton", &ClickToJumpOverlay::OverlayButton);
  r.Field("PanelCG", &ClickToJumpOverlay::PanelCG);
}

void ClickToJumpOverlay::Awake() {
  if (engine::Button* button = OverlayButton.Get()) click_ = button->OnClick.Add([this] { OnClick(); });
}

void ClickToJumpOverlay::OnDestroy() {
  if (engine::Button* button = OverlayButton.Get()) button->OnClick.Remove(click_);
}

void ClickToJumpOverlay::Show() {
  IsHiding = false;
  GetObject().SetActive(true);
  engine::CanvasGroup* group = PanelCG.Get();
  if (group) group->GetObject().SetActive(true);
  if (engine::Button* button = OverlayButton.Get()) button->SetEnabled(true);
  if (group) {
    // Stops a fade-out still under way, whose completion would deactivate the overlay just shown.
    engine::Tweens::KillTweensOf(group);
    group->SetAlpha(0);
    engine::Tweens::Fade(*group, 1, ANIM_TIME);
  }
}

void ClickToJumpOverlay::OnClick() {
  if (IsHiding) return;
  engine::CanvasGroup* group = PanelCG.Get();
  // An early tap can arrive during the fade-in; stopping it keeps two fades from driving the same
  // alpha.
  if (group) engine::Tweens::KillTweensOf(group);
  UISupport::PlaySound(SoundType::UI_CLICK);
  IsHiding = true;
  if (!group) {
    GetObject().SetActive(false);
    return;
  }
  engine::Tweens::Fade(*group, 0, ANIM_TIME).OnComplete([this] { GetObject().SetActive(false); });
}

}  // namespace Brannoc
