// ColorChanger: the interface's dark and bright states following the road. A road whose value (in
// hue, saturation, value) is above 0.5 is bright, and the interface goes dark (the basic interface
// colour); on a dark road it goes bright (BrightColor). The main elements fade over 0.8 seconds,
// the extra ones change at once; the loading cover's image takes the road's colour (keeping its
// opacity, so a cover that is up still fades out).
//
//   hud->ColorChanger->ChangeColors(road, true);    // the first road of the scene: at once
//   hud->ColorChanger->ChangeColors(road, false);   // later roads: the main elements fade
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/image.h"
#include "game/visuals/color_from_settings.h"

namespace Brannoc {

class ColorChanger : public engine::Component {
  BRANNOC_COMPONENT(ColorChanger)
 public:
  static constexpr float FADE_TIME = 0.8f;

  engine::Color DarkColor = ColorFromSettings::DEFAULT_BASIC_UI_COLOR;  // BasicUIColor at Start
  engine::Color BrightColor = engine::Color::White();
  std::vector<engine::Ref<ColorFromSettings>> ColoredMainObjects;
  std::vector<engine::Ref<ColorFromSettings>> ColoredExtraObjects;
  engine::Ref<engine::Image> LoaderImage;
  bool IsDark = false;

  void ChangeColors(engine::Color RoadColor, bool InstantChange);

  void Start() override;

 private:
  engine::Routine Fade(engine::Color from, engine::Color to);
  engine::RoutineHandle fade_;
};

}  // namespace Brannoc
