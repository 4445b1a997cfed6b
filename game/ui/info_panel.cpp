/*
 * Shows a notice: Init fills the label and ties the close button to Close; a missing label or
 * button is skipped.
 */
#include "game/ui/info_panel.h"

#include "game/ui/base_panel_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(InfoPanel) {
  DescribeBasePanelFields(r);
  r.Field("InfoLabel", &InfoPanel::InfoLabel);
}

void InfoPanel::Init(const std::string& text) {
  if (engine::Text* label = InfoLabel.Get()) label->SetText(text);
  if (engine::Button* close = CloseButton.Get()) close->OnClick.Add([this] { Close(); });
}

}  // namespace Brannoc
