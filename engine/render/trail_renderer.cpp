/*
 * Records the object's path as timestamped points and supplies the width, colour and bounds of the
 * trail along them. LateUpdate drops expired points from the front and appends new ones at the
 * back, so the list runs from oldest to newest.
 */
#include "engine/render/trail_renderer.h"

#include "engine/render/gradient_codecs.h"
#include "engine/render/render_world.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(TrailRenderer) {
  r.Field("Time", &TrailRenderer::TrailTime);
  r.Field("StartWidth", &TrailRenderer::StartWidth);
  r.Field("EndWidth", &TrailRenderer::EndWidth);
  r.Field("StartColor", &TrailRenderer::StartColor);
  r.Field("EndColor", &TrailRenderer::EndColor);
  r.Field("ColorGradient", &TrailRenderer::ColorGradient);
  r.Field("MinVertexDistance", &TrailRenderer::MinVertexDistance);
  r.Field("Emitting", &TrailRenderer::Emitting);
  r.Field("Material", &TrailRenderer::SharedMaterial);
  r.Field("SortingOrder", &TrailRenderer::SortingOrder);
  r.Method("Clear", &TrailRenderer::Clear);
}

// Old points are cleared so that a re-enabled trail does not stretch from where it was last
// active.
void TrailRenderer::OnEnable() {
  points_.clear();
  RenderWorld::Get().Trails.Add(this);
}

void TrailRenderer::OnDisable() { RenderWorld::Get().Trails.Remove(this); }

void TrailRenderer::LateUpdate() {
  const float now = Time::TimeSinceStart();
  // Points expire in order of age.
  size_t expired = 0;
  while (expired < points_.size() && now - points_[expired].Time >= TrailTime) ++expired;
  if (expired) points_.erase(points_.begin(), points_.begin() + long(expired));
  // Expiry has already run, so a trail that stops emitting still shrinks away.
  if (!Emitting) return;
  Vector3 p = GetTransform().Position();
  const float min_distance = std::max(MinVertexDistance, 0.0f);
  // Distance is measured from the last stored point, so small steps add up: with a minimum of 0.1,
  // two steps of 0.06 in one direction store a point on the second. The inner test matters when
  // the minimum is 0, where an object at rest would otherwise add a duplicate each frame.
  if (points_.empty() || (p - points_.back().Position).SqrMagnitude() >= min_distance * min_distance)
    if (points_.empty() || (p - points_.back().Position).SqrMagnitude() > 0) points_.push_back({p, now});
}

Color TrailRenderer::ColorAt(float along) const {
  if (!ColorGradient.Empty()) return ColorGradient.Evaluate(along);
  return Color::Lerp(StartColor, EndColor, along);
}

float TrailRenderer::WidthAt(float along) const { return Mathf::Lerp(StartWidth, EndWidth, along); }

Bounds TrailRenderer::WorldBounds() const {
  Bounds b{GetTransform().Position(), {}};
  for (const TrailPoint& p : points_) b.Encapsulate(p.Position);
  float w = std::max(StartWidth, EndWidth) * 0.5f;
  b.Extents += Vector3{w, w, w};
  return b;
}

}  // namespace engine
