/*
 * Awake remembers the row's resting height, and LateUpdate works out the wanted height from it
 * each frame, so lifts never add up and the row drops back once the banner is gone.
 */
#include "game/ui/banner_clearance.h"

#include <algorithm>

#include "engine/ads/ads.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(BannerClearance) { r.Field("Gap", &BannerClearance::Gap); }

void BannerClearance::Awake() {
  rect_ = GetComponent<engine::RectTransform>();
  if (engine::RectTransform* rt = rect_.Get()) base_y_ = rt->AnchoredPosition().y;
}

// With base_y 40, 0.5 units per pixel and gap 20, a banner top at 150 px gives 95, while one at 30
// px gives 35 and the row stays at 40.
float BannerClearance::LiftedY(float base_y, float banner_top, float units_per_pixel, float gap) {
  if (banner_top <= 0) return base_y;
  return std::max(base_y, banner_top * units_per_pixel + gap);
}

void BannerClearance::LateUpdate() {
  engine::RectTransform* rt = rect_.Get();
  if (!rt || !base_y_) return;
  float y = *base_y_;
  const engine::RectTransform* parent = rt->ParentRect();
  engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
  if (const std::optional<engine::Rect> banner = engine::Ads::Service().BannerScreenRect(); banner && parent && canvas) {
    const float scale = canvas->RootCanvas()->ScaleFactor();
    const float parent_bottom = parent->ScreenRect().y;
    // Screen pixels become canvas units through 1 / scale, so a scale of zero leaves the row at
    // rest.
    if (scale > 0) y = LiftedY(*base_y_, banner->y + banner->height - parent_bottom, 1 / scale, Gap);
  }
  const engine::Vector2 p = rt->AnchoredPosition();
  if (p.y != y) rt->SetAnchoredPosition({p.x, y});
}

}  // namespace Brannoc
