/*
 * Each physics step moves the outer container part of the way towards the hero, while the start
 * offset and the animation act on the container inside it, so the two motions add up without
 * overwriting each other. IsBlock decides who owns the outer container: the follow runs while it
 * is false, and the death shake starts only while it is true. The reset methods set the flags and
 * the positions together.
 */
#include "game/visuals/camera_ctr.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(CameraCTR) {
  r.Field("MainCam", &CameraCTR::MainCam);
  r.Field("CameraContainer", &CameraCTR::CameraContainer);
  r.Field("HeroTransform", &CameraCTR::HeroTransform);
  r.Field("AnimatedContainer", &CameraCTR::AnimatedContainer);
  r.Field("Animator", &CameraCTR::Animator);
  r.Field("Speed", &CameraCTR::Speed);
  r.Field("ShakeTime", &CameraCTR::ShakeTime);
  r.Field("ShakeRange", &CameraCTR::ShakeRange);
  r.Field("SlowMoOffset", &CameraCTR::SlowMoOffset);
  r.Field("SlowMoSpeedMultiplier", &CameraCTR::SlowMoSpeedMultiplier);
  r.Field("StartInvertedPosition", &CameraCTR::StartInvertedPosition);
  r.Field("StartInvertedRotation", &CameraCTR::StartInvertedRotation);
}

namespace {

// A uniform point inside the unit sphere (rejection sampling from the cube around it).
engine::Vector3 InsideUnitSphere() {
  // A point of the cube lies in the sphere with a chance of about 52 percent, so two rounds are
  // enough on average.
  for (;;) {
    engine::Vector3 p(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f),
                      engine::Random::Range(-1.0f, 1.0f));
    if (p.SqrMagnitude() <= 1) return p;
  }
}

}  // namespace

void CameraCTR::Awake() {
  // The isfinite test is needed for NaN, which would pass the comparison with zero.
  if (!std::isfinite(Speed) || Speed <= 0) {
    // A camera that never closes in would leave the hero behind the first dash.
    engine::Log::Error("CameraCTR " + GetObject().Name() + ": follow speed " + std::to_string(Speed) +
                           " is not a positive number; 5 is used",
                       GetObject().Name());
    Speed = 5;
  }
  ResetPosToStart();
}

engine::Camera* CameraCTR::MainCamera() {
  if (engine::Camera* cam = MainCam.Get()) return cam;
  engine::Camera* cam = engine::Camera::Main();
  if (cam) MainCam = cam;
  return cam;
}

// Blocking comes with the reset because the next physics step would otherwise pull the container
// away from the start towards the hero.
void CameraCTR::ResetPosToStart() {
  IsSlowMo = false;
  IsBlock = true;
  if (engine::Transform* container = CameraContainer.Get()) container->SetLocalPosition(engine::Vector3::Zero());
  if (engine::Transform* animated = AnimatedContainer.Get()) {
    animated->SetLocalPosition(StartInvertedPosition);
    animated->SetLocalEulerAngles(StartInvertedRotation);
  }
}

void CameraCTR::SetUpBeforeStart() {
  if (engine::Animator* animator = Animator.Get()) {
    animator->SetTrigger("Ready");
    animator->SetEnabled(true);
  }
  IsBlock = false;
}

void CameraCTR::MoveToFinishPos() {
  if (engine::Animator* animator = Animator.Get()) {
    animator->SetEnabled(true);
    animator->SetTrigger("Finish");
  }
}

// Unlike the two resets, this zeroes the container's world position, not its local one, and leaves
// the flags and the animator as they are.
void CameraCTR::SetPosToNext() {
  if (engine::Transform* container = CameraContainer.Get()) container->SetPosition(engine::Vector3::Zero());
  if (engine::Transform* animated = AnimatedContainer.Get()) animated->SetLocalPosition(StartInvertedPosition);
}

void CameraCTR::ResetPosToRestart() {
  // The animator is switched off before the positions are zeroed, so that its animation does not
  // move the inner container away again. The follow is active at once afterwards.
  if (engine::Animator* animator = Animator.Get()) animator->SetEnabled(false);
  if (engine::Transform* animated = AnimatedContainer.Get()) animated->SetLocalPosition(engine::Vector3::Zero());
  if (engine::Transform* container = CameraContainer.Get()) container->SetLocalPosition(engine::Vector3::Zero());
  IsSlowMo = false;
  IsBlock = false;
}

void CameraCTR::ChangeColor(engine::Color RoadColor) {
  if (engine::Camera* cam = MainCamera()) cam->BackgroundColor = RoadColor;
}

void CameraCTR::FixedUpdate() {
  engine::Transform* container = CameraContainer.Get();
  engine::Transform* hero = HeroTransform.Get();
  if (IsBlock || !container || !hero) return;
  const engine::Vector3 h = hero->Position();
  engine::Vector3 target(0, h.y, h.z);
  // With Speed 5 and a step of 0.02 s the factor is 0.1, so each step covers a tenth of the
  // remaining distance. The default fever multiplier of 2 makes it 0.2.
  float factor = Speed * engine::Time::FixedDeltaTime();
  if (IsSlowMo) {
    target = target + SlowMoOffset;
    factor *= SlowMoSpeedMultiplier;
  }
  // A factor above 1 would carry the camera past its target and make it swing around the hero.
  factor = std::clamp(factor, 0.0f, 1.0f);
  const engine::Vector3 p = container->Position();
  container->SetPosition(p + (target - p) * factor);
}

void CameraCTR::OnDeadCompleteEvent() {
  // An unblocked follow would pull against the shake. A second shake started during the first
  // would take a displaced position as its resting place.
  if (ShakeTime > 0 && !IsShaking && IsBlock) StartRoutine(Shake());
}

engine::Routine CameraCTR::Shake() {
  engine::Transform* container = CameraContainer.Get();
  if (!container) co_return;
  IsShaking = true;
  const engine::Vector3 rest = container->Position();
  float elapsed = 0;
  while (elapsed < ShakeTime) {
    // Each offset starts from the resting position, so the shake does not drift. The container is
    // looked up again after every wait because it may have gone in the meantime.
    if (engine::Transform* c = CameraContainer.Get()) c->SetPosition(rest + InsideUnitSphere() * ShakeRange);
    elapsed += engine::Time::DeltaTime();
    co_await engine::NextFrame();
  }
  if (engine::Transform* c = CameraContainer.Get()) c->SetPosition(rest);
  IsShaking = false;
}

}  // namespace Brannoc
