// HeroTrail: the trail shown at every dash, the fever one while the gauge is full.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace Brannoc {

class HeroTrail : public engine::Component {
  BRANNOC_COMPONENT(HeroTrail)
 public:
  engine::Ref<engine::Object> TrailNormal;
  engine::Ref<engine::Object> TrailOnFever;
  bool bFever = false;

  void Play();
  void OnFeverFull();
  void OnFeverReset();
};

}  // namespace Brannoc
