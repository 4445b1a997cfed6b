// The registered fields every BasePanel has; a concrete panel's registration starts with them:
//
//   BRANNOC_REGISTER_COMPONENT(InfoPanel) {
//     DescribeBasePanelFields(r);
//     r.Field("InfoLabel", &InfoPanel::InfoLabel);
//   }
#pragma once

#include "engine/scene/field_codec.h"
#include "game/ui/base_panel.h"

namespace Brannoc {

template <class T>
void DescribeBasePanelFields(engine::TypeBuilder<T>& r) {
  r.Field("AppearSound", &Panel::AppearSound);
  r.Field("PanelCanvasGroup", &BasePanel::PanelCanvasGroup);
  r.Field("CloseButton", &BasePanel::CloseButton);
}

}  // namespace Brannoc
