/*
 * Passes the level progress, the two level numbers and one colour on to the HUD's widgets. The
 * methods keep no state of their own, and a widget whose reference is empty is skipped. The
 * next-level fill is raised by a tween and emptied by SetValue(0).
 */
#include "game/ui/progress_slider.h"

#include <string>

#include "engine/scene/field_codec.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ProgressSlider) {
  r.Field("Slider", &ProgressSlider::Slider);
  r.Field("CurrentlevelLabel", &ProgressSlider::CurrentlevelLabel);
  r.Field("NextlevelLabel", &ProgressSlider::NextlevelLabel);
  r.Field("CurrentLevelImage", &ProgressSlider::CurrentLevelImage);
  r.Field("NextLevelFillImage", &ProgressSlider::NextLevelFillImage);
  r.Field("FillImage", &ProgressSlider::FillImage);
}

void ProgressSlider::SetValue(float NewValue) {
  // Only an exact 0 empties the fill; another value, such as 0.01, leaves it as it is.
  if (NewValue == 0)
    if (engine::Image* next = NextLevelFillImage.Get()) next->SetFillAmount(0);
  if (engine::Slider* slider = Slider.Get()) slider->SetValue(NewValue);
}

void ProgressSlider::SetCurrentlevel(int Level) {
  if (engine::Text* label = CurrentlevelLabel.Get()) label->SetText(std::to_string(Level));
}

void ProgressSlider::SetNextlevel(int Level) {
  if (engine::Text* label = NextlevelLabel.Get()) label->SetText(std::to_string(Level));
}

void ProgressSlider::StartNextLevelFillAnim() {
  if (engine::Image* next = NextLevelFillImage.Get()) engine::Tweens::FillAmount(*next, 1, NEXT_LEVEL_FILL_TIME);
}

void ProgressSlider::SetColor(engine::Color NewColor) {
  for (engine::Image* image : {CurrentLevelImage.Get(), NextLevelFillImage.Get(), FillImage.Get()})
    if (image) image->SetColor(NewColor);
}

}  // namespace Brannoc
