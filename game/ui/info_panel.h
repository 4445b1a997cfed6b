// InfoPanel: one line of text and a close button (the notices of the UI manager).
#pragma once

#include <string>

#include "engine/scene/ref.h"
#include "engine/ui/text.h"
#include "game/ui/base_panel.h"

namespace Brannoc {

class InfoPanel : public BasePanel {
  BRANNOC_COMPONENT(InfoPanel)
 public:
  engine::Ref<engine::Text> InfoLabel;

  // Shows `text`; a click on the close button (when there is one) closes the panel.
  void Init(const std::string& text);
};

}  // namespace Brannoc
