/*
 * Converts points between world space, the 0..1 viewport and screen pixels, using the camera's
 * fields, its transform and the current screen size. Nothing is cached, so each conversion sees
 * the values of the moment. Enabled cameras sit in the shared RenderWorld list, which the
 * main-camera lookup searches. In every point returned or taken, z is the depth along the camera's
 * forward axis, not a clip-space depth.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/core/screen.h"
#include "engine/render/render_world.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Camera) {
  r.Field("FieldOfView", &Camera::FieldOfView);
  r.Field("NearClipPlane", &Camera::NearClipPlane);
  r.Field("FarClipPlane", &Camera::FarClipPlane);
  r.Field("Orthographic", &Camera::Orthographic);
  r.Field("OrthographicSize", &Camera::OrthographicSize);
  r.Field("BackgroundColor", &Camera::BackgroundColor);
  r.Field("ClearFlags", &Camera::ClearFlags);
  r.Field("Depth", &Camera::Depth);
}

RenderWorld& RenderWorld::Get() {
  static RenderWorld world;
  return world;
}

// The list holds raw pointers, so the removal in OnDisable keeps Main from returning a camera that
// is gone.
void Camera::OnEnable() { RenderWorld::Get().Cameras.Add(this); }
void Camera::OnDisable() { RenderWorld::Get().Cameras.Remove(this); }

// Falls back to the first listed camera when none has the tag; null when no camera is enabled, so
// callers must check.
Camera* Camera::Main() {
  const auto& cams = RenderWorld::Get().Cameras.Items();
  for (Camera* c : cams)
    if (c->GetObject().CompareTag("MainCamera")) return c;
  return cams.empty() ? nullptr : cams.front();
}

float Camera::Aspect() const {
  int w = Screen::Width(), h = Screen::Height();
  return h > 0 && w > 0 ? float(w) / float(h) : 1.0f;
}

Matrix4x4 Camera::ProjectionMatrix() const {
  float n = std::max(NearClipPlane, 1e-4f);
  float f = std::max(FarClipPlane, n + 1e-3f);
  if (Orthographic) {
    float h = OrthographicSize, w = OrthographicSize * Aspect();
    return Matrix4x4::Ortho(-w, w, -h, h, n, f);
  }
  return Matrix4x4::Perspective(Mathf::Clamp(FieldOfView, 0.01f, 179.0f), Aspect(), n, f);
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
  // Scale on the camera's transform does not change the view.
  const Transform& t = GetTransform();
  return (Matrix4x4::Translate(t.Position()) * Matrix4x4::Rotate(t.Rotation())).Inverse();
}

Vector3 Camera::Forward() const { return GetTransform().Forward(); }

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
  Vector4 clip = ProjectionMatrix() * Vector4(view, 1);
  // Keeps the division finite for a point level with the camera. A negative w passes through, so
  // check z before trusting x and y.
  float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  return {v.x * float(Screen::Width()), v.y * float(Screen::Height()), v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  // The point at view depth z under the viewport position.
  float ndc_x = viewport.x * 2 - 1, ndc_y = viewport.y * 2 - 1;
  Vector3 view;
  if (Orthographic) {
    view = {ndc_x * OrthographicSize * Aspect(), ndc_y * OrthographicSize, viewport.z};
  } else {
    // Half the view's height at depth 1: a field of view of 90 gives t = 1, so viewport y = 1 at
    // depth 5 lies 5 units up. The clamp must match ProjectionMatrix for the two directions to
    // agree.
    float t = std::tan(Mathf::Clamp(FieldOfView, 0.01f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    view = {ndc_x * t * Aspect() * viewport.z, ndc_y * t * viewport.z, viewport.z};
  }
  const Transform& tr = GetTransform();
  return tr.Position() + tr.Rotation() * view;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  float w = float(std::max(Screen::Width(), 1)), h = float(std::max(Screen::Height(), 1));
  return ViewportToWorldPoint({screen.x / w, screen.y / h, screen.z});
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
  // From the near plane through the point.
  float n = std::max(NearClipPlane, 1e-4f);
  // Two depths under one pixel give the direction for both projections: spreading in perspective,
  // parallel in orthographic.
  Vector3 a = ScreenToWorldPoint({screen.x, screen.y, n});
  Vector3 b = ScreenToWorldPoint({screen.x, screen.y, n + 1});
  return {a, (b - a).Normalized()};
}

}  // namespace engine
