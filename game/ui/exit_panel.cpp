/*
 * Init wires the yes, no and close buttons; all three end in Close, and only yes runs the stored
 * callback before it.
 */
#include "game/ui/exit_panel.h"

#include "engine/scene/field_codec.h"
#include "game/ui/base_panel_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ExitPanel) {
  DescribeBasePanelFields(r);
  r.Field("YesButton", &ExitPanel::YesButton);
  r.Field("NoButton", &ExitPanel::NoButton);
}

void ExitPanel::Init(std::function<void()> yesCallback) {
  YesCallback = std::move(yesCallback);
  if (engine::Button* yes = YesButton.Get()) yes->OnClick.Add(this, [this] { OnYesClick(); });
  if (engine::Button* no = NoButton.Get()) no->OnClick.Add(this, [this] { OnNoClick(); });
  if (engine::Button* close = CloseButton.Get()) close->OnClick.Add(this, [this] { Close(); });
}

void ExitPanel::OnYesClick() {
  // An unset callback is skipped, since calling an empty std::function throws.
  if (YesCallback) YesCallback();
  Close();
}

void ExitPanel::OnNoClick() { Close(); }

}  // namespace Brannoc
