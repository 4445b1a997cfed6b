// The scene's lighting: directional lights (components) and the scene-wide settings (ambient
// colour, fog, blob shadows).
//
//   auto* sun = Object::Create("Sun")->AddComponent<Light>();
//   sun->GetTransform().SetEulerAngles({50, -30, 0});   // shines along its forward direction
//   RenderSettings& rs = RenderSettings::Get();
//   rs.Fog = true;  rs.FogColor = sky;  rs.FogMode = FogMode::LINEAR;  rs.FogStart = 10;  rs.FogEnd = 60;
//
// The lit shader uses the brightest enabled directional light. The settings return to their
// defaults when the active scene is unloaded, so each scene's builder sets its own.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

enum class LightType { DIRECTIONAL };

class Light : public Component {
  BRANNOC_COMPONENT(Light)
 public:
  LightType Kind = LightType::DIRECTIONAL;
  Color LightColor = Color::White();
  float Intensity = 1;

  // The direction the light travels (its transform's forward).
  Vector3 Direction() const;

 private:
  void OnEnable() override;
  void OnDisable() override;
};

enum class FogMode { LINEAR, EXPONENTIAL, EXPONENTIAL_SQUARED };

struct RenderSettings {
  Color AmbientColor{0.35f, 0.37f, 0.42f, 1};
  bool Fog = false;
  Color FogColor{0.5f, 0.5f, 0.5f, 1};
  FogMode Mode = FogMode::LINEAR;
  float FogStart = 0;      // linear: distance from the camera where fog begins
  float FogEnd = 300;      // linear: where it is complete
  float FogDensity = 0.01f;  // exponential modes
  // Blob shadows of renderers with CastShadow are laid on this horizontal plane.
  float ShadowPlaneY = 0;
  Color ShadowColor{0, 0, 0, 0.45f};  // alpha: darkness under the object's middle

  // How much fog (0..1) covers a point `distance` units from the camera.
  float FogFactor(float distance) const;

  static RenderSettings& Get();
  static void Reset();
};

}  // namespace engine
