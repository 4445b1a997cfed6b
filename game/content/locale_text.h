// LocaleText: translates, once before its first frame, the text of the Text control on its own
// object (its text is the id: "SID_SETTINGS" becomes "Settings"). Later language changes are not
// followed; the language is chosen once per start.
#pragma once

#include "engine/scene/component.h"

namespace Brannoc {

class LocaleText : public engine::Component {
  BRANNOC_COMPONENT(LocaleText)
 public:
  void Start() override;
};

}  // namespace Brannoc
