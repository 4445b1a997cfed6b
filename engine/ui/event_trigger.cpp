/*
 * Registers the component without properties; its callback lists are filled from code.
 */
#include "engine/ui/event_trigger.h"

#include "engine/scene/field_codec.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(EventTrigger) {}

}  // namespace engine
