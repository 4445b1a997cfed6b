// ClickToJumpOverlay: the hint shown as a level begins; a tap fades it out over 0.2 s. The tap
// itself does nothing else (the hero's movement reads its own input).
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"

namespace Brannoc {

class ClickToJumpOverlay : public engine::Component {
  BRANNOC_COMPONENT(ClickToJumpOverlay)
 public:
  static constexpr float ANIM_TIME = 0.2f;

  engine::Ref<engine::Button> OverlayButton;
  engine::Ref<engine::CanvasGroup> PanelCG;
  bool IsHiding = false;

  void Awake() override;
  void OnDestroy() override;
  void Show();

 private:
  void OnClick();
  engine::EventHandle click_ = 0;
};

}  // namespace Brannoc
