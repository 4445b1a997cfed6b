// VFXDestroyAfterPlayback: a pooled particle effect that hands itself back to the object pool once
// its main particle system has played (its Duration, in scaled time), or only switches itself off
// with bJustDisable. Put back early (or switched off) it forgets the pending return, so a copy the
// pool has lent out again is never returned under its new borrower's feet.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class ParticleSystem;
}

namespace Brannoc {

class VFXDestroyAfterPlayback : public engine::Component {
  BRANNOC_COMPONENT(VFXDestroyAfterPlayback)
 public:
  bool bJustDisable = false;
  engine::Ref<engine::ParticleSystem> MainPS;

  void DestroyAfterPB();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Brannoc
