// CustomCollider: the hero's near-miss volume, a trigger enclosing the body. Something passing
// through it during a dash slows time for a third of the dash (outside fever) and, after the
// landing, shows the "so close" exclamation. One near miss per dash: the volume switches itself
// off until Refresh.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Collider;
}

namespace Brannoc {

class HeroMoveHandler;

class CustomCollider : public engine::Component {
  BRANNOC_COMPONENT(CustomCollider)
 public:
  engine::Ref<engine::Collider> Collider;
  engine::Ref<Brannoc::HeroMoveHandler> HeroMoveHandler;
  bool SoClose = false;

  // The exclamation from the pool, on the main canvas; then Refresh.
  void ShowSoClose();
  void Refresh();

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Brannoc
