// ClickToStartOverlay: the full-screen overlay of the start screen; a tap on it begins the level.
//
//   overlay->ClickCallback = [this] { OnOverlayClick(); };
//   overlay->Show();    // active, button on, opaque at once
//   // a tap: the callback, the button off, the click sound, a fade out over 0.2 s, deactivated
//   overlay->TakesTap();  // a tap on its centre now would reach its button
#pragma once

#include <functional>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"

namespace Brannoc {

class ClickToStartOverlay : public engine::Component {
  BRANNOC_COMPONENT(ClickToStartOverlay)
 public:
  static constexpr float ANIM_TIME = 0.2f;

  engine::Ref<engine::Button> OverlayButton;
  engine::Ref<engine::CanvasGroup> PanelCG;
  std::function<void()> ClickCallback;

  void Awake() override;
  void OnDestroy() override;
  void Init(std::function<void()> callback);
  void Show();
  // True when a tap on the overlay's centre would begin the level now: the overlay is shown, its
  // button takes clicks, and a tap there reaches it (no cover or panel above holds it back).
  bool TakesTap() const;

 private:
  void OnClick();
  void Hide();
  engine::EventHandle click_ = 0;
};

}  // namespace Brannoc
