// Trails: a ribbon through the positions its object passed in the last TrailTime seconds, facing
// the camera, narrowing from StartWidth at the head to EndWidth at the tail.
//
//   auto* trail = hero->AddComponent<TrailRenderer>();
//   trail->TrailTime = 0.4f;  trail->StartWidth = 0.3f;  trail->EndWidth = 0;
//   trail->StartColor = Color(1, 0.8f, 0.2f, 1);  trail->EndColor = Color(1, 0.8f, 0.2f, 0);
//   trail->Emitting = false;   // no new points; the old ones still fade away
//   trail->Clear();
//
// Points are recorded in LateUpdate (also headless) whenever the object has moved MinVertexDistance
// from the last one, and expire TrailTime seconds (scaled time) after they were made. The colour
// along the trail is ColorGradient when it has keys, else StartColor to EndColor (0 = head,
// 1 = tail). A trail enabled again starts empty, so it never draws a streak from where its object
// was when it was switched off.
//
// Template fields: "Time", "StartWidth", "EndWidth", "StartColor", "EndColor", "ColorGradient",
// "MinVertexDistance", "Emitting", "Material", "SortingOrder".
#pragma once

#include <vector>

#include "engine/render/gradient.h"
#include "engine/render/renderer.h"

namespace engine {

struct TrailPoint {
  Vector3 Position{};
  float Time = 0;  // scaled time when it was made
};

class TrailRenderer : public Renderer {
  BRANNOC_COMPONENT(TrailRenderer)
 public:
  float TrailTime = 5;
  float StartWidth = 1, EndWidth = 0;
  Color StartColor = Color::White();
  Color EndColor = Color::White();
  Gradient ColorGradient;
  float MinVertexDistance = 0.1f;
  bool Emitting = true;

  void Clear() { points_.clear(); }
  // The recorded points, oldest first (the object's current position is drawn as the head but
  // is not one of them).
  const std::vector<TrailPoint>& Points() const { return points_; }
  int PositionCount() const { return int(points_.size()); }
  Color ColorAt(float along) const;  // 0 head .. 1 tail
  float WidthAt(float along) const;
  Bounds WorldBounds() const override;

 protected:
  const char* DefaultMaterialName() const override { return "Default-Trail"; }

 private:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  std::vector<TrailPoint> points_;
};

}  // namespace engine
