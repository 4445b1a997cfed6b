/*
 * Runs a tint fade: a new fade records its endpoints and resets the clock, and later advances
 * blend between them until the elapsed time reaches the duration.
 */
#include "engine/ui/graphic.h"

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_registry.h"

namespace engine {

void Graphic::Awake() { RequireRectTransform(*this); }

RectTransform& Graphic::GetRectTransform() { return RequireRectTransform(*this); }

void Graphic::CrossFadeColor(engine::Color target, float duration) {
  if (target == tint_to_ && tint_elapsed_ < tint_duration_) return;  // already heading there
  // Starting from the tint now shown keeps an interrupted fade from jumping.
  tint_from_ = tint_;
  tint_to_ = target;
  tint_elapsed_ = 0;
  tint_duration_ = duration > 0 ? duration : 0;
  if (tint_duration_ == 0) tint_ = target;
  else UiRegistry::AddFading(this);
}

void Graphic::AdvanceTint(float dt) {
  if (tint_elapsed_ >= tint_duration_) return;
  tint_elapsed_ += dt;
  tint_ = engine::Color::Lerp(tint_from_, tint_to_, tint_elapsed_ / tint_duration_);
}

}  // namespace engine
