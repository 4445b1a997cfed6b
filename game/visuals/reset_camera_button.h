// ResetCameraButton: the small button shown while the player has turned the camera away from its
// normal view. Its click is handled by the in-level screen.
#pragma once

#include "engine/scene/component.h"

namespace Brannoc {

class ResetCameraButton : public engine::Component {
  BRANNOC_COMPONENT(ResetCameraButton)
 public:
  // Changes the button's object's active state only when it differs from the one asked for.
  void SetActive(bool IsActive);
};

}  // namespace Brannoc
