/*
 * Keeps a value within two limits, mirrors it into the anchors of the fill and the handle, and
 * turns pointer positions back into values. Changes to the value go through Set, which clamps,
 * stores, places the visuals and only then notifies, so listeners find the slider up to date. A
 * press on the handle records where it was grabbed, and the drags that follow subtract that
 * offset.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Slider) {
  r.Property("Interactable", &Slider::Interactable, &Slider::SetInteractable);
  r.Property("Transition", &Slider::Transition, &Slider::SetTransition);
  r.Field("TargetGraphic", &Slider::TargetGraphic);
  r.Field("FillRect", &Slider::FillRect);
  r.Field("HandleRect", &Slider::HandleRect);
  r.Property("Direction", &Slider::Direction, &Slider::SetDirection);
  r.Property("MinValue", &Slider::MinValue, &Slider::SetMinValue);
  r.Property("MaxValue", &Slider::MaxValue, &Slider::SetMaxValue);
  r.Property("WholeNumbers", &Slider::WholeNumbers, &Slider::SetWholeNumbers);
  // Assigning through this property stays silent. The value is clamped to the limits held at that
  // moment: 7 assigned while the maximum is still 1 becomes 1.
  r.Property("Value", &Slider::Value, &Slider::SetValueWithoutNotify);
}

float Slider::Clamped(float v) const {
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  // NaN never equals itself, so letting it through would defeat the unchanged test in Set.
  if (std::isnan(v)) v = lo;
  v = Mathf::Clamp(v, lo, hi);
  if (whole_) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  v = Clamped(v);
  if (v == value_) {
    // A new limit moves the handle even when the value stays: 5 sits at 0.5 on 0 to 10, but at
    // 0.25 on 0 to 20.
    UpdateVisuals();
    return;
  }
  value_ = v;
  UpdateVisuals();
  if (notify) OnValueChanged.Invoke(value_);
}

float Slider::Value() const { return whole_ ? std::round(value_) : value_; }
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
void Slider::SetMinValue(float v) {
  min_ = v;
  Set(value_, true);
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
}
void Slider::SetWholeNumbers(bool v) {
  whole_ = v;
  Set(value_, true);
}

float Slider::NormalizedValue() const {
  if (min_ == max_) return 0;
  return Mathf::InverseLerp(min_, max_, Value());
}
void Slider::SetNormalizedValue(float v) { SetValue(Mathf::LerpUnclamped(min_, max_, Mathf::Clamp01(v))); }

void Slider::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  if (GetObject().IsTemplate()) return;
  const int axis = Axis();
  const float n = NormalizedValue();
  if (RectTransform* fill = FillRect.Get()) {
    Vector2 amin = fill->AnchorMin(), amax = fill->AnchorMax();
    // Only the anchors along the sliding axis are rewritten. At n = 0.3 the fill spans 0 to 0.3,
    // or 0.7 to 1 when reversed.
    float& lo = axis == 0 ? amin.x : amin.y;
    float& hi = axis == 0 ? amax.x : amax.y;
    if (Reversed()) lo = 1 - n, hi = 1;
    else lo = 0, hi = n;
    if (!(amin == fill->AnchorMin()) || !(amax == fill->AnchorMax())) fill->SetAnchors(amin, amax);
  }
  if (RectTransform* handle = HandleRect.Get()) {
    Vector2 amin = handle->AnchorMin(), amax = handle->AnchorMax();
    const float at = Reversed() ? 1 - n : n;
    (axis == 0 ? amin.x : amin.y) = at;
    (axis == 0 ? amax.x : amax.y) = at;
    if (!(amin == handle->AnchorMin()) || !(amax == handle->AnchorMax())) handle->SetAnchors(amin, amax);
  }
}

// Anchors are fractions of the parent's rectangle, so a pointer read in that same rectangle gives
// the fraction at which the handle will sit.
RectTransform* Slider::ClickRect() const {
  if (RectTransform* h = HandleRect.Get())
    if (RectTransform* p = h->ParentRect()) return p;
  if (RectTransform* f = FillRect.Get())
    if (RectTransform* p = f->ParentRect()) return p;
  return GetComponent<RectTransform>();
}

void Slider::SetFromPointer(const PointerEventData& e) {
  RectTransform* area = ClickRect();
  if (!area) return;
  Vector2 local;
  if (!area->ScreenPointToLocal(e.Position, local)) return;
  const engine::Rect r = area->GetRect();
  const int axis = Axis();
  const float len = axis == 0 ? r.width : r.height;
  if (len <= 0) return;
  // The rectangle's edge can be negative in local coordinates: with r.x = -100, a width of 200,
  // local.x = 50 and no grab offset, along is 150 and t is 0.75.
  const float along = axis == 0 ? local.x - grab_offset_.x - r.x : local.y - grab_offset_.y - r.y;
  const float t = Mathf::Clamp01(along / len);
  SetNormalizedValue(Reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // Cleared first, so a press beside the handle does not reuse the offset of an earlier grab.
  grab_offset_ = {};
  // Grabbing the handle keeps it under the finger where it was taken; elsewhere the value jumps.
  if (RectTransform* h = HandleRect.Get(); h && h->ContainsScreenPoint(e.Position)) {
    Vector2 local;
    if (h->ScreenPointToLocal(e.Position, local)) {
      const engine::Rect hr = h->GetRect();
      // Measured from the handle's centre: a grab 8 units right of it stores 8, and the first drag
      // does not make the handle jump.
      grab_offset_ = {local.x - (hr.x + hr.width * 0.5f), local.y - (hr.y + hr.height * 0.5f)};
    }
    return;
  }
  SetFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (!IsInteractable()) return;
  SetFromPointer(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.UseDragThreshold = false; }

}  // namespace engine
