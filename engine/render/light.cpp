/*
 * Registers the light's stored fields, lists lights in the render world while they are enabled,
 * and computes fog cover from one shared settings object.
 */
#include "engine/render/light.h"

#include <cmath>

#include "engine/render/render_world.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Light) {
  r.Field("Type", &Light::Kind);
  r.Field("Color", &Light::LightColor);
  r.Field("Intensity", &Light::Intensity);
}

Vector3 Light::Direction() const { return GetTransform().Forward(); }
void Light::OnEnable() { RenderWorld::Get().Lights.Add(this); }
void Light::OnDisable() { RenderWorld::Get().Lights.Remove(this); }

float RenderSettings::FogFactor(float distance) const {
  if (!Fog) return 0;
  distance = std::max(distance, 0.0f);
  switch (Mode) {
    case FogMode::LINEAR:
      // Without a positive span the division below would fail, so fog becomes a hard edge at
      // FogEnd. Otherwise 10..60 at distance 35 gives 0.5.
      if (FogEnd <= FogStart) return distance >= FogEnd ? 1.0f : 0.0f;
      return Mathf::Clamp01((distance - FogStart) / (FogEnd - FogStart));
    case FogMode::EXPONENTIAL:
      return 1.0f - std::exp(-FogDensity * distance);
    case FogMode::EXPONENTIAL_SQUARED: {
      float d = FogDensity * distance;
      return 1.0f - std::exp(-d * d);
    }
  }
  return 0;
}

RenderSettings& RenderSettings::Get() {
  static RenderSettings settings;
  return settings;
}

// Assigns into the shared object, so references already obtained from Get stay valid.
void RenderSettings::Reset() { Get() = RenderSettings{}; }

}  // namespace engine
