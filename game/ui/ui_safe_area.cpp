/*
 * Refresh compares the screen's safe area with the last one handled and leaves the anchors alone
 * until it differs. Awake has to find the RectTransform first, since Refresh does nothing without
 * it.
 */
#include "game/ui/ui_safe_area.h"

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(UISafeArea) {}

void UISafeArea::Awake() {
  Panel = GetComponent<engine::RectTransform>();
  if (!Panel) {
    engine::Log::Error("Cannot apply safe area - no RectTransform found on " + GetObject().Name());
    engine::Destroy(&GetObject());
    return;
  }
  Refresh();
}

void UISafeArea::Update() { Refresh(); }

// The layout pass (a resize between two frames) follows the safe area too.
void UISafeArea::SetLayoutSize() { Refresh(); }

void UISafeArea::Refresh() {
  if (!Panel) return;
  const engine::Rect safe = engine::Screen::SafeArea();
  if (!(safe == LastSafeArea)) ApplySafeArea(safe);
}

void UISafeArea::ApplySafeArea(engine::Rect r) {
  LastSafeArea = r;
  engine::RectTransform* panel = Panel.Get();
  const float w = float(engine::Screen::Width()), h = float(engine::Screen::Height());
  if (!panel || w <= 0 || h <= 0) return;
  // Only the local copy is widened, so LastSafeArea still matches the screen's value in Refresh.
  if (!ConformX()) r.x = 0, r.width = w;
  if (!ConformY()) r.y = 0, r.height = h;
  // On a 1000 by 2000 screen, a safe area with y 100 and height 1800 gives vertical anchors 0.05
  // and 0.95.
  panel->SetAnchorMin({r.x / w, r.y / h});
  panel->SetAnchorMax({(r.x + r.width) / w, (r.y + r.height) / h});
}

}  // namespace Brannoc
