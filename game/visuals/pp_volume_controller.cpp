/*
 * Runs timed intensity ramps on a volume's vignette and lens distortion. Start finds the two
 * effects in the volume's profile; EnableEffect starts EffectRoutine for one of them and stores
 * its handle, which IsRunning reads to refuse a second start. The routine drives the effect frame
 * by frame and clears its handle at the end, so the two effects can overlap each other but not
 * themselves.
 */
#include "game/visuals/pp_volume_controller.h"

#include <memory>

#include "engine/render/volume.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(PPVolumeController) {
  r.Field("PPVolume", &PPVolumeController::PPVolume);
  r.Field("PPVignetteColor", &PPVolumeController::PPVignetteColor);
}

void PPVolumeController::Start() {
  engine::Volume* volume = PPVolume.Get();
  if (!volume || !volume->Profile) return;
  profile_keepalive_ = volume->Profile;
  for (const auto& effect : volume->Profile->Components) {
    // With several effects of one type, the last in the list is kept.
    if (auto* v = dynamic_cast<engine::Vignette*>(effect.get())) PPVignette = v;
    else if (auto* l = dynamic_cast<engine::LensDistortion*>(effect.get())) PPLensDist = l;
  }
}

bool PPVolumeController::IsRunning(PPEffectEnum type) const {
  return type == PPEffectEnum::VIGNETTE ? VignetteRoutineHandle.IsRunning() : LensDistRoutineHandle.IsRunning();
}

void PPVolumeController::EnableEffect(const PPEffectSettings& ESettings) {
  if (IsRunning(ESettings.EType)) return;
  engine::RoutineHandle handle = StartRoutine(EffectRoutine(ESettings));
  // A routine that ended within its first step is not stored: nothing runs under that handle.
  if (!handle.IsRunning()) return;
  if (ESettings.EType == PPEffectEnum::VIGNETTE) VignetteRoutineHandle = handle;
  else LensDistRoutineHandle = handle;
}

void PPVolumeController::PlayFeverEffect(float Duration) {
  EnableEffect({PPEffectEnum::VIGNETTE, Duration / 2, Duration / 2, kFeverVignetteIntensity});
}

// The settings come by value because the routine outlives the call: PlayFeverEffect passes a
// temporary that is gone before the second frame.
engine::Routine PPVolumeController::EffectRoutine(PPEffectSettings settings) {
  const bool vignette = settings.EType == PPEffectEnum::VIGNETTE;
  // The effect's intensity as this routine drives it; written to the effect at every step.
  auto write = [this, vignette](float intensity) {
    if (vignette) {
      if (PPVignette) PPVignette->Intensity = intensity;
    } else if (PPLensDist) {
      PPLensDist->Intensity = intensity;
    }
  };
  float intensity = 0;
  if (vignette) {
    if (PPVignette) {
      PPVignette->Active = true;
      PPVignette->VignetteColor = PPVignetteColor;
      // The vignette ramps from whatever intensity it has now, while the lens is zeroed first.
      intensity = PPVignette->Intensity;
    }
  } else if (PPLensDist) {
    PPLensDist->Active = true;
    PPLensDist->Intensity = 0;
  }
  float t = 0;
  float rate = settings.MaxIntensity / settings.AppearDuration;
  // The test comes before t is advanced, so the ramp runs past its end: for 0.1 s up to 75 at 0.04
  // s a frame, three steps at rate 750 reach 90.
  while (t <= settings.AppearDuration) {
    const float dt = engine::Time::DeltaTime();
    t += dt;
    intensity += dt * rate;
    write(intensity);
    co_await engine::NextFrame();
  }
  t = 0;
  rate = settings.MaxIntensity / settings.DisappearDuration;
  while (t <= settings.DisappearDuration) {
    const float dt = engine::Time::DeltaTime();
    t += dt;
    intensity -= dt * rate;
    write(intensity);
    co_await engine::NextFrame();
  }
  // The frame times of the two ramps need not add up to the same sum, so any remainder is cleared
  // here.
  write(0);
  if (vignette) {
    if (PPVignette) PPVignette->Active = false;
    VignetteRoutineHandle = {};
  } else {
    if (PPLensDist) PPLensDist->Active = false;
    LensDistRoutineHandle = {};
  }
}

PPVolumeController* CreatePostProcessVolume(engine::Color VignetteColor) {
  auto profile = std::make_shared<engine::VolumeProfile>();
  engine::Vignette* vignette = profile->Add<engine::Vignette>();
  vignette->Active = false;
  vignette->VignetteColor = VignetteColor;
  // Spread well in from the edges: the fever's vignette is a glow round the whole screen.
  vignette->Smoothness = 0.8f;
  vignette->Rounded = false;
  engine::LensDistortion* lens = profile->Add<engine::LensDistortion>();
  lens->Active = false;
  // Zoomed in a little so the barrel's edges never show the border of the picture.
  lens->Scale = 1.05f;
  engine::Object* holder = engine::Object::Create("PostProcessVolume");
  auto* volume = holder->AddComponent<engine::Volume>();
  volume->Profile = profile;
  auto* controller = holder->AddComponent<PPVolumeController>();
  // Start searches for the effects through PPVolume, so it must be set before Start runs.
  controller->PPVolume = volume;
  // EffectRoutine copies this colour onto the vignette at each start, replacing the one set on the
  // effect above.
  controller->PPVignetteColor = VignetteColor;
  return controller;
}

}  // namespace Brannoc
