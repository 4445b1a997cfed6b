/*
 * Rewrites the object's anchors to the safe area divided by the screen size, once on waking and
 * again when layout calls SetLayoutSize.
 */
#include "engine/ui/safe_area_fitter.h"

#include "engine/scene/field_codec.h"
#include "engine/ui/rect_transform.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(SafeAreaFitter) {
  r.Property("ConformX", &SafeAreaFitter::ConformX, &SafeAreaFitter::SetConformX);
  r.Property("ConformY", &SafeAreaFitter::ConformY, &SafeAreaFitter::SetConformY);
}

void SafeAreaFitter::Awake() {
  RequireRectTransform(*this);
  Apply();
}

void SafeAreaFitter::Apply() {
  const float w = float(Screen::Width()), h = float(Screen::Height());
  // Keeps the former anchors while the screen has no size to divide by.
  if (w <= 0 || h <= 0) return;
  engine::Rect r = Screen::SafeArea();
  if (!conform_x_) r.x = 0, r.width = w;
  if (!conform_y_) r.y = 0, r.height = h;
  applied_ = r;
  RectTransform& rt = RequireRectTransform(*this);
  // On a 2000-high screen, a safe area from 100 to 1900 gives y anchors 0.05 and 0.95.
  const Vector2 amin{r.x / w, r.y / h}, amax{(r.x + r.width) / w, (r.y + r.height) / h};
  if (rt.AnchorMin() == amin && rt.AnchorMax() == amax && rt.SizeDelta() == Vector2{} && rt.AnchoredPosition() == Vector2{}) return;
  rt.Set(amin, amax, rt.Pivot(), {0, 0}, {0, 0});
}

}  // namespace engine
