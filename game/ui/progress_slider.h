// ProgressSlider: the level progress bar of the HUD, with the current and the next level's numbers.
//
//   progress->SetValue(0.25f);            // a quarter of the course (0 also empties the next-level fill)
//   progress->StartNextLevelFillAnim();   // the next level's badge fills over 1 s (finish)
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace Brannoc {

class ProgressSlider : public engine::Component {
  BRANNOC_COMPONENT(ProgressSlider)
 public:
  static constexpr float NEXT_LEVEL_FILL_TIME = 1.0f;

  engine::Ref<engine::Slider> Slider;
  engine::Ref<engine::Text> CurrentlevelLabel;
  engine::Ref<engine::Text> NextlevelLabel;
  engine::Ref<engine::Image> CurrentLevelImage;
  engine::Ref<engine::Image> NextLevelFillImage;  // filled by amount
  engine::Ref<engine::Image> FillImage;

  void SetValue(float NewValue);
  void SetCurrentlevel(int Level);
  void SetNextlevel(int Level);
  void StartNextLevelFillAnim();
  void SetColor(engine::Color NewColor);
};

}  // namespace Brannoc
