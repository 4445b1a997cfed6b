// StartLoaderWalk: the walking figures of the loading screen. The start-up sets the progress as
// its steps finish (0.1 ... 0.5, then 1); every frame the door and the walker close in on the aim
// by AimProgress x DumpCoef of the distance left, so they move faster as the start-up advances.
//
//   walk->SetProgress(0.3f);           // after the translations
//   walk->MinWalkTime;                 // the least time the start-up keeps the loading screen
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"

namespace Brannoc {

class StartLoaderWalk : public engine::Component {
  BRANNOC_COMPONENT(StartLoaderWalk)
 public:
  engine::Ref<engine::Object> Door;
  engine::Ref<engine::Transform> Aim;
  engine::Ref<engine::Object> Walker;
  float DumpCoef = 0.1f;
  float MinWalkTime = 3;
  float AimProgress = 0;

  void SetProgress(float Progress) { AimProgress = Progress; }

  void Update() override;
};

}  // namespace Brannoc
