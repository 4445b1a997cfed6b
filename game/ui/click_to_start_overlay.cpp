/*
 * Runs the start overlay from Show to its fade-out. A tap reaches OnClick through the handler
 * added in Awake, which calls ClickCallback, turns the button off and starts Hide; the object is
 * deactivated when the fade ends. Show undoes all of this, so the overlay can be used again.
 */
#include "game/ui/click_to_start_overlay.h"

#include "engine/core/host.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ClickToStartOverlay) {
  r.Field("OverlayButton", &ClickToStartOverlay::OverlayButton);
  r.Field("PanelCG", &ClickToStartOverlay::PanelCG);
}

void ClickToStartOverlay::Awake() {
  if (engine::Button* button = OverlayButton.Get()) click_ = button->OnClick.Add([this] { OnClick(); });
}

void ClickToStartOverlay::OnDestroy() {
  // The handler captures this, so it must not stay on a button that outlives the overlay.
  if (engine::Button* button = OverlayButton.Get()) button->OnClick.Remove(click_);
}

void ClickToStartOverlay::Init(std::function<void()> callback) { ClickCallback = std::move(callback); }

void ClickToStartOverlay::Show() {
  GetObject().SetActive(true);
  if (engine::Button* button = OverlayButton.Get()) button->SetEnabled(true);
  if (engine::CanvasGroup* group = PanelCG.Get()) {
    // A fade still running from Hide would keep lowering the alpha and then deactivate the overlay
    // just shown.
    engine::Tweens::KillTweensOf(group);
    group->SetAlpha(1);
  }
}

bool ClickToStartOverlay::TakesTap() const {
  engine::Button* button = OverlayButton.Get();
  if (!button || !GetObject().ActiveInHierarchy() || !button->IsActiveAndEnabled() || !button->IsInteractable()) return false;
  auto* ui = engine::Host::Exists() ? engine::Host::Current().GetSystem<engine::UiSystem>() : nullptr;
  auto* rect = button->GetObject().GetComponent<engine::RectTransform>();
  if (!ui || !rect) return false;
  // The layout is brought up to date first, so that the centre is taken from the button's current
  // place.
  ui->UpdateLayout();
  const engine::Rect r = rect->ScreenRect();
  return ui->ClickTarget({r.x + r.width / 2, r.y + r.height / 2}) == &button->GetObject();
}

void ClickToStartOverlay::OnClick() {
  if (ClickCallback) ClickCallback();
  // Off during the fade, so a second tap cannot run the callback again. This follows the callback,
  // so a Show called from inside it would be undone here.
  if (engine::Button* button = OverlayButton.Get()) button->SetEnabled(false);
  UISupport::PlaySound(SoundType::UI_CLICK);
  Hide();
}

void ClickToStartOverlay::Hide() {
  engine::CanvasGroup* group = PanelCG.Get();
  // With no group to fade, the overlay disappears at once.
  if (!group) {
    GetObject().SetActive(false);
    return;
  }
  engine::Tweens::Fade(*group, 0, ANIM_TIME).OnComplete([this] { GetObject().SetActive(false); });
}

}  // namespace Brannoc
