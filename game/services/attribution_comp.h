// AttributionComp: starts the install-attribution service. This build has none, so it logs
// "No install-attribution service in this build" once when created.
#pragma once

#include "engine/scene/component.h"

namespace Brannoc {

class AttributionComp : public engine::Component {
  BRANNOC_COMPONENT(AttributionComp)
 public:
  void Awake() override;
};

}  // namespace Brannoc
