// BannerClearance: keeps a bottom-anchored row of controls above the ad banner while the banner
// shows, and back in its place when it does not. The banner strip sits at the bottom of the safe
// area and swallows taps on itself, so controls under it could not be pressed.
//
//   row->AddComponent<BannerClearance>();   // on an object whose RectTransform is anchored at the bottom
//
// Only the row moves; the rest of the screen keeps its layout. The row's bottom edge rises to `Gap`
// units above the strip's top, never below the position it was given in its template.
#pragma once

#include <optional>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/rect_transform.h"

namespace Brannoc {

class BannerClearance : public engine::Component {
  BRANNOC_COMPONENT(BannerClearance)
 public:
  float Gap = 20;  // canvas units between the strip's top and the row's bottom edge

  void Awake() override;
  void LateUpdate() override;
  // The row's height above its parent's bottom edge (canvas units) with a banner whose top is
  // `banner_top` pixels above the parent's bottom edge, at `units_per_pixel`.
  static float LiftedY(float base_y, float banner_top, float units_per_pixel, float gap);

 private:
  engine::Ref<engine::RectTransform> rect_;
  std::optional<float> base_y_;
};

}  // namespace Brannoc
