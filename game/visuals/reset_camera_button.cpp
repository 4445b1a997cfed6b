/*
 * Compares the object's own active flag with the request, so repeated calls leave it untouched.
 */
#include "game/visuals/reset_camera_button.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ResetCameraButton) {}

void ResetCameraButton::SetActive(bool IsActive) {
  if (GetObject().ActiveSelf() != IsActive) GetObject().SetActive(IsActive);
}

}  // namespace Brannoc
