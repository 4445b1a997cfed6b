/*
 * Scrolls a content rectangle behind a view by setting its anchored position. UpdateBounds
 * measures both in the view's own space, and CalculateOffset turns those bounds into a correction
 * for a proposed move. Wheel and drag handlers place the content at once; LateUpdate carries on
 * the speed left by a drag, applies the correction as a spring or outright, and reports changes to
 * OnValueChanged. The bounds are cached, so they have to be measured again after a move or a
 * layout change.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(ScrollRect) {
  r.Field("Content", &ScrollRect::Content);
  r.Field("Viewport", &ScrollRect::Viewport);
  r.Property("Horizontal", &ScrollRect::Horizontal, &ScrollRect::SetHorizontal);
  r.Property("Vertical", &ScrollRect::Vertical, &ScrollRect::SetVertical);
  r.Property("MovementType", &ScrollRect::MovementType, &ScrollRect::SetMovementType);
  r.Property("Elasticity", &ScrollRect::Elasticity, &ScrollRect::SetElasticity);
  r.Property("Inertia", &ScrollRect::Inertia, &ScrollRect::SetInertia);
  r.Property("DecelerationRate", &ScrollRect::DecelerationRate, &ScrollRect::SetDecelerationRate);
  r.Property("ScrollSensitivity", &ScrollRect::ScrollSensitivity, &ScrollRect::SetScrollSensitivity);
}

namespace {
// How far content dragged `over` past the edge of a view `view_size` long is drawn: less and less.
float RubberDelta(float over, float view_size) {
  // The result keeps the sign of over and stays short of view_size: 100 past the edge of a
  // 200-long view gives (1 - 1 / 1.275) * 200, about 43.
  return (1 - (1 / ((std::fabs(over) * 0.55f / view_size) + 1))) * view_size * (over < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards `target`.
float SmoothDamp(float current, float target, float& velocity, float smooth_time, float dt) {
  smooth_time = std::max(0.0001f, smooth_time);
  const float omega = 2.0f / smooth_time;
  const float x = omega * dt;
  // Approximates exp(-x) by a polynomial that stays between 0 and 1 even for a long frame, so the
  // spring does not blow up.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // A step that passes the target ends on it with no speed left, so the spring does not swing back
  // and forth.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

RectTransform* ScrollRect::ViewRect() {
  if (RectTransform* v = Viewport.Get()) return v;
  return GetComponent<RectTransform>();
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = ViewRect();
  RectTransform* content = Content.Get();
  if (!view || !content) return;
  const engine::Rect vr = view->GetRect();
  view_bounds_ = {{vr.x, vr.y}, {vr.x + vr.width, vr.y + vr.height}};
  Vector2 corners[4];
  // Going through screen pixels lets content with its own scale, turn or deeper nesting be
  // measured; the result is the upright box around its corners in view space.
  content->GetScreenCorners(corners);
  Bounds b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
           {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
  for (const Vector2& c : corners) {
    Vector2 local;
    if (!view->ScreenPointToLocal(c, local)) return;
    b.Min = {std::min(b.Min.x, local.x), std::min(b.Min.y, local.y)};
    b.Max = {std::max(b.Max.x, local.x), std::max(b.Max.y, local.y)};
  }
  // Content smaller than the view counts as the view's size, placed by the content's pivot.
  const Vector2 pivot = content->Pivot();
  for (int axis = 0; axis < 2; ++axis) {
    const float excess = At(view_bounds_.Size(), axis) - At(b.Size(), axis);
    if (excess > 0) {
      // A view 300 tall over content 100 tall with pivot y 1 has an excess of 200, all of it added
      // below, so the content stays at the top.
      const float shift = excess * At(pivot, axis);
      At(b.Min, axis) -= shift;
      At(b.Max, axis) += excess - shift;
    }
  }
  content_bounds_ = b;
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movement_ == ScrollMovement::UNRESTRICTED) return offset;
  Vector2 min = content_bounds_.Min + delta, max = content_bounds_.Max + delta;
  if (horizontal_) {
    // Horizontally, a content edge at 20 in a view starting at 0 leaves a gap on the left and
    // gives -20; a gap on the right gives a positive offset.
    const float min_offset = view_bounds_.Min.x - min.x;
    const float max_offset = view_bounds_.Max.x - max.x;
    if (min_offset < -0.001f) offset.x = min_offset;
    else if (max_offset > 0.001f) offset.x = max_offset;
  }
  if (vertical_) {
    const float min_offset = view_bounds_.Min.y - min.y;
    const float max_offset = view_bounds_.Max.y - max.y;
    if (max_offset < -0.001f) offset.y = max_offset;
    else if (min_offset > 0.001f) offset.y = min_offset;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  RectTransform* content = Content.Get();
  if (!content) return;
  const Vector2 cur = content->AnchoredPosition();
  if (!horizontal_) p.x = cur.x;
  if (!vertical_) p.y = cur.y;
  if (!(p == cur)) {
    content->SetAnchoredPosition(p);
    UpdateBounds();
  }
}

void ScrollRect::OnScroll(PointerEventData& e) {
  RectTransform* content = Content.Get();
  if (!IsActiveAndEnabled() || !content || dragging_) return;
  UpdateBounds();
  // How the view moves (x > 0 right, y > 0 up); the content moves the other way. A wheel along
  // the axis the area does not move takes the other: towards the user is down, or right.
  Vector2 view = e.ScrollDelta;
  if (horizontal_ && !vertical_) {
    if (std::fabs(view.y) > std::fabs(view.x)) view.x = -view.y;
    view.y = 0;
  } else if (vertical_ && !horizontal_) {
    if (std::fabs(view.x) > std::fabs(view.y)) view.y = -view.x;
    view.x = 0;
  }
  velocity_ = {};
  Vector2 position = content->AnchoredPosition() - view * scroll_sensitivity_;
  // The bounds describe the content where it is now, so the correction is asked for the distance
  // from there. With ELASTIC it is left to LateUpdate.
  if (movement_ == ScrollMovement::CLAMPED) position += CalculateOffset(position - content->AnchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* view = ViewRect();
  RectTransform* content = Content.Get();
  if (!IsActiveAndEnabled() || !view || !content) return;
  UpdateBounds();
  Vector2 local;
  if (!view->ScreenPointToLocal(e.Position, local)) return;
  pointer_start_local_ = local;
  content_start_position_ = content->AnchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* view = ViewRect();
  RectTransform* content = Content.Get();
  if (!dragging_ || !IsActiveAndEnabled() || !view || !content) return;
  Vector2 local;
  if (!view->ScreenPointToLocal(e.Position, local)) return;
  UpdateBounds();
  // Measured from the start of the drag, not from the last event, so the rubber effect is not
  // compounded from one event to the next.
  Vector2 position = content_start_position_ + (local - pointer_start_local_);
  const Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
  position += offset;
  if (movement_ == ScrollMovement::ELASTIC) {
    // Gives back part of the overrun just removed: content dragged 100 too far right in a 200-wide
    // view has offset -100 and ends about 43 past the edge.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view_bounds_.Size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view_bounds_.Size().y);
  }
  SetContentAnchoredPosition(position);
}

// velocity_ is kept, for LateUpdate to coast on.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::LateUpdate() {
  RectTransform* content = Content.Get();
  if (!content) return;
  // Content sized by a layout must have its final size before the bounds are measured.
  RebuildLayout(content->GetObject());
  UpdateBounds();
  const float dt = Time::UnscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  if (dt > 0) {
    if (!dragging_ && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
      Vector2 position = content->AnchoredPosition();
      for (int axis = 0; axis < 2; ++axis) {
        if (movement_ == ScrollMovement::ELASTIC && At(offset, axis) != 0) {
          float speed = At(velocity_, axis);
          // The target is the current position plus its correction. Speed carries over between
          // frames in velocity_, and below 1 it is dropped so the motion ends.
          At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis), speed, elasticity_, dt);
          if (std::fabs(speed) < 1) speed = 0;
          At(velocity_, axis) = speed;
        } else if (inertia_) {
          // The rate is the share of speed left after one second, whatever the frame rate: 0.1
          // turns 500 into 50.
          At(velocity_, axis) *= std::pow(deceleration_rate_, dt);
          if (std::fabs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
          At(position, axis) += At(velocity_, axis) * dt;
        } else {
          At(velocity_, axis) = 0;
        }
      }
      if (movement_ == ScrollMovement::CLAMPED) {
        offset = CalculateOffset(position - content->AnchoredPosition());
        position += offset;
      }
      SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia_ && has_prev_) {
      // While dragging, the speed follows the content's measured movement by dt * 10: at dt 0.02
      // it goes 20% of the way, which evens out jerky input.
      const Vector2 v = (content->AnchoredPosition() - prev_position_) / dt;
      velocity_ = velocity_ + (v - velocity_) * std::min(1.0f, dt * 10);
    }
  }
  const Vector2 pos = content->AnchoredPosition();
  if (!has_prev_ || !(view_bounds_ == prev_view_bounds_) || !(content_bounds_ == prev_content_bounds_) || !(pos == prev_position_)) {
    // The first pass only records a state to compare with, so no change is reported for it.
    const bool first = !has_prev_;
    prev_view_bounds_ = view_bounds_;
    prev_content_bounds_ = content_bounds_;
    prev_position_ = pos;
    has_prev_ = true;
    if (!first) OnValueChanged.Invoke(NormalizedPosition());
    // A listener may move the content; that counts as this frame's position.
    UpdateBounds();
    prev_view_bounds_ = view_bounds_;
    prev_content_bounds_ = content_bounds_;
    prev_position_ = content->AnchoredPosition();
  }
}

float ScrollRect::NormalizedAxis(int axis) {
  UpdateBounds();
  const float csize = At(content_bounds_.Size(), axis), vsize = At(view_bounds_.Size(), axis);
  if (csize <= vsize || Mathf::Approximately(csize, vsize)) return At(view_bounds_.Min, axis) > At(content_bounds_.Min, axis) ? 1.0f : 0.0f;
  // 0 is the left or bottom end, 1 the right or top. Content from -200 to 900 in a view from 0 to
  // 300 hides 800, so the result is 200 / 800 = 0.25.
  return (At(view_bounds_.Min, axis) - At(content_bounds_.Min, axis)) / (csize - vsize);
}

void ScrollRect::SetNormalizedAxis(float value, int axis) {
  RectTransform* content = Content.Get();
  if (!content) return;
  RebuildLayout(content->GetObject());
  UpdateBounds();
  const float hidden = At(content_bounds_.Size(), axis) - At(view_bounds_.Size(), axis);
  const float target_min = At(view_bounds_.Min, axis) - value * hidden;
  Vector2 p = content->AnchoredPosition();
  // The inverse of NormalizedAxis: 0.25 of 800 hidden puts the content's lower edge at -200. value
  // is not clamped, and a disabled axis moves too, because this bypasses
  // SetContentAnchoredPosition.
  const float moved = At(p, axis) + target_min - At(content_bounds_.Min, axis);
  if (std::fabs(At(p, axis) - moved) > 0.01f) {
    At(p, axis) = moved;
    content->SetAnchoredPosition(p);
    // Leftover speed would carry the content away from the requested place.
    At(velocity_, axis) = 0;
    UpdateBounds();
  }
}

Vector2 ScrollRect::NormalizedPosition() { return {NormalizedAxis(0), NormalizedAxis(1)}; }
void ScrollRect::SetNormalizedPosition(Vector2 v) {
  SetNormalizedAxis(v.x, 0);
  SetNormalizedAxis(v.y, 1);
}
float ScrollRect::HorizontalNormalizedPosition() { return NormalizedAxis(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(v, 0); }
float ScrollRect::VerticalNormalizedPosition() { return NormalizedAxis(1); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(v, 1); }

}  // namespace engine
