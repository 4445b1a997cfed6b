/*
 * Moves a slider and fades its canvas group in or out as the value leaves or reaches zero.
 * SetValue compares the new value with the slider's old one, and IsShown and IsHiding keep a fade
 * from being started twice. Init sets the slider's maximum, against which the full label is
 * judged.
 */
#include "game/ui/fever_ui.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(FeverUI) {
  r.Field("Slider", &FeverUI::Slider);
  r.Field("CanvasGr", &FeverUI::CanvasGr);
  r.Field("FullLabel", &FeverUI::FullLabel);
  r.Field("IsShown", &FeverUI::IsShown);
  r.Field("IsHiding", &FeverUI::IsHiding);
}

void FeverUI::Init(float MaxValue) {
  if (engine::Slider* slider = Slider.Get()) slider->SetMaxValue(MaxValue);
}

void FeverUI::SetValue(float NewValue, bool IsImmediate) {
  engine::Slider* slider = Slider.Get();
  engine::CanvasGroup* group = CanvasGr.Get();
  // The fade is shorter the higher the value; from a value of 1 on it completes at once.
  const float duration = HIDE_TIME * (1 - NewValue);
  // Read before the slider is written below; afterwards a drop to 0 could no longer be told from a
  // gauge that was already empty.
  const float before = slider ? slider->Value() : 0;

  // A rise in the middle of a fade-out counts too and turns the gauge back to visible.
  if (NewValue > 0 && (!IsShown || IsHiding)) {
    IsShown = true;
    IsHiding = false;
    if (group) {
      if (IsImmediate) {
        group->SetAlpha(1);
      } else {
        engine::Tweens::KillTweensOf(group);
        engine::Tweens::Fade(*group, 1, duration);
      }
    }
  }
  if (NewValue <= 0 && !IsHiding && before > 0) {
    IsHiding = true;
    if (IsImmediate || !group) {
      if (group) group->SetAlpha(0);
      IsShown = false;
      IsHiding = false;
    } else {
      engine::Tweens::KillTweensOf(group);
      // IsShown stays true until the fade has ended; IsHiding marks the time in between.
      engine::Tweens::Fade(*group, 0, duration).OnComplete([this] {
        IsShown = false;
        IsHiding = false;
      });
    }
  }
  if (slider) slider->SetValue(NewValue);
  if (engine::Text* full = FullLabel.Get()) {
    engine::Object& label = full->GetObject();
    const float max = slider ? slider->MaxValue() : 0;
    if (label.ActiveSelf() && NewValue < max) label.SetActive(false);
    else if (!label.ActiveSelf() && NewValue >= max) label.SetActive(true);
  }
}

}  // namespace Brannoc
