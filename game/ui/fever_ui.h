// FeverUI: the fever gauge of the HUD. It fades in when the gauge rises above 0 and out when it
// drops to 0; the "full" label shows while the gauge is at its maximum.
//
//   fever_ui->Init(max);
//   fever_ui->SetValue(value, false);    // value in the gauge's units (0 .. max)
//   fever_ui->SetValue(0, true);         // reset: hidden at once
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace Brannoc {

class FeverUI : public engine::Component {
  BRANNOC_COMPONENT(FeverUI)
 public:
  static constexpr float HIDE_TIME = 0.2f;

  engine::Ref<engine::Slider> Slider;
  engine::Ref<engine::CanvasGroup> CanvasGr;
  engine::Ref<engine::Text> FullLabel;
  bool IsShown = false;
  bool IsHiding = false;

  void Init(float MaxValue);
  void SetValue(float NewValue, bool IsImmediate);
};

}  // namespace Brannoc
