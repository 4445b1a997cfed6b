// TermsPanel: the terms of use and privacy policy, accepted once at the first start before the
// rest of the start-up goes on. It has no close button; both links open the policy page.
//
//   ui->ShowTermsPanel([] { /* start-up continues */ });
#pragma once

#include <functional>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "game/ui/base_panel.h"

namespace Brannoc {

class TermsPanel : public BasePanel {
  BRANNOC_COMPONENT(TermsPanel)
 public:
  engine::Ref<engine::Button> TermsLinkButton;
  engine::Ref<engine::Button> PolicyLinkButton;
  engine::Ref<engine::Button> AcceptButton;
  std::function<void()> AcceptClickCallback;

  void Init(std::function<void()> acceptCallback);
  void OnLinkClick();
  void OnAcceptClick();
};

}  // namespace Brannoc
