// ButtonClickSound: the click sound of a button (UI_CLICK, a random clip), on the button's object.
//
//   button->GetObject().AddComponent<ButtonClickSound>();
#pragma once

#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"

namespace Brannoc {

class ButtonClickSound : public engine::Component {
  BRANNOC_COMPONENT(ButtonClickSound)
 public:
  engine::Ref<engine::Button> Button;

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::EventHandle click_ = 0;
};

}  // namespace Brannoc
