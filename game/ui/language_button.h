// LanguageButton: the settings' language line. It names the language in use; the language comes
// from the device (or --lang) at start-up, so its arrows change nothing.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace Brannoc {

class LanguageButton : public engine::Component {
  BRANNOC_COMPONENT(LanguageButton)
 public:
  engine::Ref<engine::Text> LangText;
  engine::Ref<engine::Button> LeftButton;
  engine::Ref<engine::Button> RightButton;

  void Init();
};

}  // namespace Brannoc
