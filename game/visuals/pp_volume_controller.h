// PPVolumeController: the two full-screen accents of the fever, through the scene's post volume:
// a coloured vignette that swells in and out when the gauge fills, and a lens-distortion punch on
// every dash in fever.
//
//   pp->EnableEffect(PPVolumeController::kFeverVignette);    // the gauge is full
//   pp->EnableEffect(PPVolumeController::kFeverLensDist);    // a dash starts in fever
//   pp->PlayFeverEffect(2);                                  // a 1 s swell in, 1 s out
//   if (!pp->IsRunning(PPEffectEnum::LENS_DIST)) ...
//
// Each effect runs as one routine at a time: asking again while it runs does nothing. A routine
// switches its effect on, raises the intensity to MaxIntensity over AppearDuration, lowers it over
// DisappearDuration (both in scaled time, one frame past each duration), then sets it to exactly 0
// and switches the effect off. A volume without one of the effects skips that effect's steps (its
// routine still runs and ends).
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Volume;
class Vignette;
class LensDistortion;
}  // namespace engine

namespace Brannoc {

enum class PPEffectEnum : int32_t { VIGNETTE = 0, LENS_DIST = 1 };

struct PPEffectSettings {
  PPEffectEnum EType = PPEffectEnum::VIGNETTE;
  float AppearDuration = 0;     // seconds
  float DisappearDuration = 0;  // seconds
  float MaxIntensity = 0;       // in the effect's own units (vignette 0..1, lens -100..100)
};

class PPVolumeController : public engine::Component {
  BRANNOC_COMPONENT(PPVolumeController)
 public:
  static constexpr PPEffectSettings kFeverVignette{PPEffectEnum::VIGNETTE, 0.75f, 0.75f, 0.25f};
  static constexpr PPEffectSettings kFeverLensDist{PPEffectEnum::LENS_DIST, 0.1f, 0.5f, 75};
  static constexpr float kFeverVignetteIntensity = 0.25f;

  engine::Ref<engine::Volume> PPVolume;
  engine::Vignette* PPVignette = nullptr;         // found in the profile at Start
  engine::Color PPVignetteColor{1, 0.3f, 0.05f, 1};
  engine::LensDistortion* PPLensDist = nullptr;   // found in the profile at Start
  engine::RoutineHandle VignetteRoutineHandle;
  engine::RoutineHandle LensDistRoutineHandle;

  // Starts the effect unless one of its type is running.
  void EnableEffect(const PPEffectSettings& ESettings);
  // The vignette, Duration / 2 in and Duration / 2 out, unless one is running.
  void PlayFeverEffect(float Duration);
  bool IsRunning(PPEffectEnum type) const;

  void Start() override;

 private:
  engine::Routine EffectRoutine(PPEffectSettings settings);
  // The profile is shared with the volume: kept alive while the effects point into it.
  std::shared_ptr<void> profile_keepalive_;
};

// The scene's post volume: a global volume whose profile holds an idle vignette and an idle lens
// distortion, and the controller that plays them.
PPVolumeController* CreatePostProcessVolume(engine::Color VignetteColor);

}  // namespace Brannoc
