// Post-processing: a Volume component holds a profile of effect settings; the renderer draws the
// scene, copies it into an off-screen texture and applies the active effects in a final pass.
//
//   auto profile = std::make_shared<VolumeProfile>();
//   Vignette* v = profile->Add<Vignette>();
//   v->VignetteColor = Color(1, 0.2f, 0.1f);  v->Intensity = 0.25f;  v->Smoothness = 0.4f;
//   LensDistortion* lens = profile->Add<LensDistortion>();
//   lens->Intensity = 75;   // -100..100: positive bulges the middle out, negative pinches it
//   auto* volume = Object::Create("Post")->AddComponent<Volume>();
//   volume->Profile = profile;
//   if (Vignette* found = volume->Profile->TryGet<Vignette>()) found->Active = false;
//
// Every enabled Volume applies to the whole screen (they are global); when several hold the same
// effect, the one of highest Priority (then the latest enabled) wins, and its intensity is scaled
// by the volume's Weight. An effect that is not Active, or whose intensity is 0, costs nothing.
// When no effect is active the scene is drawn straight to the screen.
//
// Profiles are assets (template field "Profile" names one); VolumeProfile::FromJson reads
//   { "Vignette": { "Active": true, "Color": [r, g, b, a], "Intensity": 0.25, "Smoothness": 0.4,
//                   "Center": [0.5, 0.5], "Rounded": false },
//     "LensDistortion": { "Active": true, "Intensity": 40, "Scale": 1, "Center": [0.5, 0.5] } }
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"
#include "engine/scene/component.h"

namespace engine {

class VolumeEffect {
 public:
  virtual ~VolumeEffect() = default;
  virtual const char* EffectName() const = 0;
  bool Active = true;
};

// Darkens (or tints) the screen towards its edges.
class Vignette : public VolumeEffect {
 public:
  const char* EffectName() const override { return "Vignette"; }
  Color VignetteColor = Color::Black();
  float Intensity = 0;       // 0..1
  float Smoothness = 0.2f;   // 0.01..1: larger spreads the darkening further in
  Vector2 Center{0.5f, 0.5f};
  bool Rounded = false;      // a circle whatever the screen's shape (else it follows the screen)
};

// Bends the picture like a wide lens: barrel (positive) or pincushion (negative).
class LensDistortion : public VolumeEffect {
 public:
  const char* EffectName() const override { return "LensDistortion"; }
  float Intensity = 0;  // -100..100
  float Scale = 1;      // > 1 zooms in to hide the edges the distortion uncovers
  Vector2 Center{0.5f, 0.5f};
};

class VolumeProfile {
 public:
  std::vector<std::shared_ptr<VolumeEffect>> Components;

  // The first effect of type T, or null.
  template <class T>
  T* TryGet() const {
    for (const auto& c : Components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  bool TryGet(const char* effect_name, VolumeEffect*& out) const;
  // Adds an effect of type T (or returns the one already there).
  template <class T>
  T* Add() {
    if (T* t = TryGet<T>()) return t;
    auto made = std::make_shared<T>();
    T* raw = made.get();
    Components.push_back(std::move(made));
    return raw;
  }
  static Result<std::shared_ptr<VolumeProfile>> FromJson(std::string_view json, std::string name);
};

class Volume : public Component {
  BRANNOC_COMPONENT(Volume)
 public:
  std::shared_ptr<VolumeProfile> Profile;
  float Weight = 1;
  float Priority = 0;

 private:
  void OnEnable() override;
  void OnDisable() override;
};

// The effects to draw this frame, gathered from the enabled volumes.
struct PostEffects {
  bool Vignette = false;
  Color VignetteColor{};
  float VignetteIntensity = 0, VignetteSmoothness = 0.2f;
  Vector2 VignetteCenter{0.5f, 0.5f};
  bool VignetteRounded = false;
  bool Lens = false;
  float LensIntensity = 0, LensScale = 1;
  Vector2 LensCenter{0.5f, 0.5f};
  bool Any() const { return Vignette || Lens; }
};
PostEffects GatherPostEffects();

}  // namespace engine
