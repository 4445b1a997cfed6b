// Rectangle masks: everything below the masked element is drawn only inside its rectangle, and
// the pointer reaches it only there (a scroll strip's viewport).
//
//   viewport->AddComponent<RectMask>();
//
// The clip is the screen-pixel bounds of the rectangle; nested masks clip to their intersection.
#pragma once

#include "engine/scene/component.h"

namespace engine {

class RectMask final : public Component {
  BRANNOC_COMPONENT(RectMask)

 public:
  void Awake() override;
};

}  // namespace engine
