// Scroll areas: content larger than its viewport, moved by dragging, coasting on after the finger
// lifts and slowing down by the deceleration rate.
//
//   auto* strip = obj->AddComponent<ScrollRect>();
//   strip->Content = content->GetComponent<RectTransform>();   // the moving child
//   strip->Viewport = obj->GetComponent<RectTransform>();       // the window (its own by default)
//   strip->SetHorizontal(true); strip->SetVertical(false);
//   strip->SetMovementType(ScrollMovement::CLAMPED);
//   strip->OnValueChanged.Add([](Vector2 normalized) { ... });
//   strip->SetVelocity({-800, 0});                               // a fling from code
//   strip->SetHorizontalNormalizedPosition(1);                   // to the right end
//
// Velocities are content units per second. While dragged, the content follows the finger and the
// velocity follows the finger's speed; once released it keeps moving, its speed multiplied by
// DecelerationRate every second, and stops below 1 unit per second. CLAMPED keeps the content
// covering the viewport, ELASTIC lets it overshoot and springs back, UNRESTRICTED does neither.
// The movement runs in LateUpdate with unscaled time (slow motion does not slow the interface);
// the value-changed event fires there, once per frame in which the content or the view moved.
#pragma once

#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/pointer_event.h"

namespace engine {

class RectTransform;

enum class ScrollMovement { UNRESTRICTED = 0, ELASTIC = 1, CLAMPED = 2 };

class ScrollRect : public Component,
                   public IScrollHandler,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  BRANNOC_COMPONENT(ScrollRect)

 public:
  Ref<RectTransform> Content;
  Ref<RectTransform> Viewport;  // its own rectangle when unset
  Event<Vector2> OnValueChanged;

  bool Horizontal() const { return horizontal_; }
  void SetHorizontal(bool v) { horizontal_ = v; }
  bool Vertical() const { return vertical_; }
  void SetVertical(bool v) { vertical_ = v; }
  ScrollMovement MovementType() const { return movement_; }
  void SetMovementType(ScrollMovement m) { movement_ = m; }
  float Elasticity() const { return elasticity_; }
  void SetElasticity(float e) { elasticity_ = e; }
  bool Inertia() const { return inertia_; }
  void SetInertia(bool v) { inertia_ = v; }
  float DecelerationRate() const { return deceleration_rate_; }
  void SetDecelerationRate(float r) { deceleration_rate_ = Mathf::Clamp01(r); }
  // Content units one notch of the mouse wheel moves the view: away from the user up, towards the
  // user down; on an area that moves only sideways, towards the user moves it right (as web pages
  // do). The wheel acts on the area under the pointer.
  float ScrollSensitivity() const { return scroll_sensitivity_; }
  void SetScrollSensitivity(float s) { scroll_sensitivity_ = s; }

  Vector2 Velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool IsDragging() const { return dragging_; }

  // 0 with the content's left (bottom) edge at the view's, 1 with its right (top) edge at the view's.
  Vector2 NormalizedPosition();
  void SetNormalizedPosition(Vector2 v);
  float HorizontalNormalizedPosition();
  void SetHorizontalNormalizedPosition(float v);
  float VerticalNormalizedPosition();
  void SetVerticalNormalizedPosition(float v);

  void OnScroll(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

  void LateUpdate() override;
  void OnDisable() override;

 private:
  struct Bounds {
    Vector2 Min{}, Max{};
    Vector2 Size() const { return Max - Min; }
    bool operator==(const Bounds&) const = default;
  };
  RectTransform* ViewRect();
  void UpdateBounds();
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  float NormalizedAxis(int axis);
  void SetNormalizedAxis(float v, int axis);

  bool horizontal_ = true, vertical_ = false;
  ScrollMovement movement_ = ScrollMovement::ELASTIC;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float deceleration_rate_ = 0.135f;
  float scroll_sensitivity_ = 40;

  Vector2 velocity_;
  bool dragging_ = false;
  Vector2 pointer_start_local_, content_start_position_;
  Bounds view_bounds_, content_bounds_;
  Bounds prev_view_bounds_, prev_content_bounds_;
  Vector2 prev_position_;
  bool has_prev_ = false;
};

}  // namespace engine
