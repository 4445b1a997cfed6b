// Sliders: a value between a minimum and a maximum, shown by a fill rectangle and a handle, set by
// pressing or dragging along the slider.
//
//   auto* s = obj->AddComponent<Slider>();
//   s->FillRect = fill->GetComponent<RectTransform>();      // stretched from the start to the value
//   s->HandleRect = knob->GetComponent<RectTransform>();    // optional
//   s->SetMinValue(0); s->SetMaxValue(10); s->SetWholeNumbers(true);
//   s->OnValueChanged.Add([](float v) { ... });
//   s->SetValue(3);                                          // notifies; SetValueWithoutNotify does not
//
// The fill's anchors span from the start edge to the value (its offsets are left as they are);
// the handle's anchors sit at the value. Pointer positions are read in the rectangle of the
// handle's parent (or the fill's parent, or the slider's own).
#pragma once

#include "engine/event/event.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"

namespace engine {

class RectTransform;

enum class SliderDirection { LEFT_TO_RIGHT = 0, RIGHT_TO_LEFT = 1, BOTTOM_TO_TOP = 2, TOP_TO_BOTTOM = 3 };

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler, public ILayoutController {
  BRANNOC_COMPONENT(Slider)

 public:
  Ref<RectTransform> FillRect;
  Ref<RectTransform> HandleRect;
  Event<float> OnValueChanged;

  float MinValue() const { return min_; }
  void SetMinValue(float v);
  float MaxValue() const { return max_; }
  void SetMaxValue(float v);
  bool WholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool v);
  SliderDirection Direction() const { return direction_; }
  void SetDirection(SliderDirection d) { direction_ = d; UpdateVisuals(); }

  float Value() const;
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0 at the minimum, 1 at the maximum.
  float NormalizedValue() const;
  void SetNormalizedValue(float v);

  // Places the fill and the handle for the value (done on every change and every layout).
  void UpdateVisuals();

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnEnable() override;
  void SetLayoutChildren() override { UpdateVisuals(); }

 private:
  float Clamped(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(const PointerEventData& e);
  RectTransform* ClickRect() const;
  bool Reversed() const { return direction_ == SliderDirection::RIGHT_TO_LEFT || direction_ == SliderDirection::TOP_TO_BOTTOM; }
  int Axis() const { return direction_ == SliderDirection::LEFT_TO_RIGHT || direction_ == SliderDirection::RIGHT_TO_LEFT ? 0 : 1; }

  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
  SliderDirection direction_ = SliderDirection::LEFT_TO_RIGHT;
  Vector2 grab_offset_;
};

}  // namespace engine
