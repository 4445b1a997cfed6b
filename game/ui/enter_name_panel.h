// EnterNamePanel: a text field and an OK button; OK only logs the text ("Text entered: ...").
#pragma once

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "game/ui/base_panel.h"

namespace Brannoc {

class EnterNamePanel : public BasePanel {
  BRANNOC_COMPONENT(EnterNamePanel)
 public:
  engine::Ref<engine::InputField> InputFld;
  engine::Ref<engine::Button> OkButton;

  void Init();
  void OnOkClick();
};

}  // namespace Brannoc
