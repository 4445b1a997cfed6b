// The 3D sample's scene, "Scene3D": a lit road fading into fog, spinning coloured boxes with blob
// shadows, a looping particle burst, a trail behind an orbiting ball, and a post-processing volume
// whose vignette (key V) and lens distortion (key L) are switched on and off. The constants below
// are shared with the screenshot tests, which check pixels where the layout puts things.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace scene3d {

inline constexpr const char* kSceneName = "Scene3D";

inline constexpr engine::Vector3 kCameraPosition{0, 2.6f, -6};
inline constexpr engine::Vector3 kCameraEuler{14, 0, 0};
inline constexpr float kCameraFieldOfView = 60;

inline constexpr engine::Color kFogColor{0.70f, 0.78f, 0.86f, 1};
inline constexpr float kFogStart = 8;
inline constexpr float kFogEnd = 45;

inline constexpr float kRoadWidth = 6;
inline constexpr float kRoadStartZ = -6;
inline constexpr float kRoadLength = 140;
inline constexpr engine::Color kRoadColor{0.26f, 0.27f, 0.31f, 1};

struct BoxSpec {
  engine::Vector3 position{};
  engine::Color color{};
};
inline constexpr BoxSpec kBoxes[] = {
    {{-1.3f, 0.95f, 2.5f}, {0.90f, 0.15f, 0.12f, 1}},  // red
    {{1.4f, 0.95f, 6.0f}, {0.15f, 0.75f, 0.25f, 1}},   // green
    {{-1.2f, 0.95f, 10.0f}, {0.15f, 0.35f, 0.95f, 1}}, // blue
    {{1.3f, 0.95f, 15.0f}, {0.95f, 0.80f, 0.10f, 1}},  // yellow
};
inline constexpr float kBoxSize = 1.0f;
// Where the ball that draws the trail circles.
inline constexpr engine::Vector3 kOrbitCentre{0.3f, 2.6f, 8};
inline constexpr float kOrbitRadius = 1.6f;

inline constexpr engine::Color kVignetteColor{0.05f, 0.0f, 0.02f, 1};
inline constexpr float kVignetteIntensity = 0.45f;
inline constexpr float kLensIntensity = 45;

// Builds the scene in the active scene (the builder registered as kSceneName).
void Build();
// Registers the scene with the SceneManager.
void Register();

// Turns its object about its up axis.
class Spinner : public engine::Component {
  BRANNOC_COMPONENT(Spinner)
 public:
  float DegreesPerSecond = 90;
  engine::Vector3 Axis{0, 1, 0};

 private:
  void Update() override;
};

// Moves its object round a circle in the horizontal plane.
class Orbiter : public engine::Component {
  BRANNOC_COMPONENT(Orbiter)
 public:
  engine::Vector3 Centre;
  float Radius = 2;
  float DegreesPerSecond = 120;

 private:
  void Update() override;
  float angle_ = 0;
};

// Keys V and L switch the vignette and the lens distortion of the scene's volume.
class EffectToggles : public engine::Component {
  BRANNOC_COMPONENT(EffectToggles)
 private:
  void Update() override;
};

}  // namespace scene3d
