/*
 * Gives the masked object a RectTransform on waking, adding one when missing.
 */
#include "engine/ui/rect_mask.h"

#include "engine/scene/field_codec.h"
#include "engine/ui/rect_transform.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(RectMask) {}

void RectMask::Awake() { RequireRectTransform(*this); }

}  // namespace engine
