/*
 * Holds the start-up back until the player accepts: Init stores the continuation and binds the
 * buttons, and a tap on accept runs it and closes the panel.
 */
#include "game/ui/terms_panel.h"

#include "engine/scene/field_codec.h"
#include "game/core/game.h"
#include "game/ui/base_panel_fields.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(TermsPanel) {
  DescribeBasePanelFields(r);
  r.Field("TermsLinkButton", &TermsPanel::TermsLinkButton);
  r.Field("PolicyLinkButton", &TermsPanel::PolicyLinkButton);
  r.Field("AcceptButton", &TermsPanel::AcceptButton);
}

void TermsPanel::Init(std::function<void()> acceptCallback) {
  AcceptClickCallback = std::move(acceptCallback);
  for (engine::Button* link : {TermsLinkButton.Get(), PolicyLinkButton.Get()})
    if (link) link->OnClick.Add(this, [this] { OnLinkClick(); });
  if (engine::Button* accept = AcceptButton.Get()) accept->OnClick.Add(this, [this] { OnAcceptClick(); });
}

void TermsPanel::OnLinkClick() {
  if (Game::Exist()) Game::Instance()->OpenTermsAndPrivacyUrl();
}

void TermsPanel::OnAcceptClick() {
  // Accepted once: a second tap during the fade-out must not run the start-up's next step again.
  if (IsClosing) return;
  // Runs before Close, so the next step of the start-up begins while the panel is still there;
  // with an empty callback the panel just closes.
  if (AcceptClickCallback) AcceptClickCallback();
  Close();
}

}  // namespace Brannoc
