#include "game/services/attribution_comp.h"

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AttributionComp) {}

void AttributionComp::Awake() { engine::Log::Info("No install-attribution service in this build"); }

}  // namespace Brannoc
