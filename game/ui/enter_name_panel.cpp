/*
 * Connects the close button to Close and the OK button to a handler that reads the field and logs
 * it; OK neither stores the text nor closes the panel.
 */
#include "game/ui/enter_name_panel.h"

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "game/ui/base_panel_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(EnterNamePanel) {
  DescribeBasePanelFields(r);
  r.Field("InputFld", &EnterNamePanel::InputFld);
  r.Field("OkButton", &EnterNamePanel::OkButton);
}

void EnterNamePanel::Init() {
  if (engine::Button* close = CloseButton.Get()) close->OnClick.Add(this, [this] { Close(); });
  if (engine::Button* ok = OkButton.Get()) ok->OnClick.Add(this, [this] { OnOkClick(); });
}

void EnterNamePanel::OnOkClick() {
  engine::InputField* field = InputFld.Get();
  // Without a field the logged text is empty.
  engine::Log::Info("Text entered: " + (field ? field->GetText() : std::string()));
}

}  // namespace Brannoc
