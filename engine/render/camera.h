// Cameras: a perspective (or orthographic) view of the scene, drawn in order of Depth.
//
//   Object* o = Object::Create("Main Camera");
//   o->SetTag("MainCamera");
//   auto* cam = o->AddComponent<Camera>();
//   cam->FieldOfView = 60;  cam->BackgroundColor = Color(0.6f, 0.7f, 0.8f);
//   Vector3 s = cam->WorldToScreenPoint(target);       // pixels from the bottom-left, z = depth
//   Vector3 w = cam->ScreenToWorldPoint({x, y, 1});   // one unit in front of the camera
//   Ray r = cam->ScreenPointToRay(Input::MousePosition());
//   Camera* main = Camera::Main();
//
// The camera looks along its transform's forward (+z) with y up. Screen points are pixels from the
// bottom-left corner of the screen (Screen::Width() x Screen::Height()); their z is the distance
// in front of the camera along its forward direction, in world units.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

struct Ray {
  Vector3 Origin{};
  Vector3 Direction{};  // unit length
  Vector3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

enum class CameraClearFlags { SOLID_COLOR, DEPTH_ONLY, NOTHING };

class Camera : public Component {
  BRANNOC_COMPONENT(Camera)
 public:
  float FieldOfView = 60;      // vertical, degrees
  float NearClipPlane = 0.3f;
  float FarClipPlane = 1000;
  bool Orthographic = false;
  float OrthographicSize = 5;  // half the view's height in world units
  Color BackgroundColor{0.19f, 0.3f, 0.47f, 1};
  CameraClearFlags ClearFlags = CameraClearFlags::SOLID_COLOR;
  float Depth = 0;             // cameras draw in ascending depth

  // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
  static Camera* Main();

  // Width / height of the screen.
  float Aspect() const;
  Matrix4x4 ProjectionMatrix() const;
  Matrix4x4 WorldToCameraMatrix() const;  // the view matrix: camera at the origin looking +z
  Matrix4x4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }
  Vector3 Forward() const;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // Viewport points run 0..1 across the screen; z as for screen points.
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Ray ScreenPointToRay(Vector2 screen) const;
  Ray ScreenPointToRay(Vector3 screen) const { return ScreenPointToRay(Vector2{screen.x, screen.y}); }

 private:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
