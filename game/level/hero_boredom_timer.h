// BoredomTimer: while the hero waits on the start screen, the "Bored" trigger fires every
// TimeBetween seconds (scaled time), through a delayed call by name ("SetBored").
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Animator;
}

namespace Brannoc {

class BoredomTimer : public engine::Component {
  BRANNOC_COMPONENT(BoredomTimer)
 public:
  float TimeBetween = 13;
  engine::Ref<engine::Animator> Animator;

  void InvokeBoredom();
  void CancelBoredom();
  void SetBored();
};

}  // namespace Brannoc
