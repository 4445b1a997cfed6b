#include "game/ui/language_button.h"

#include "engine/scene/field_codec.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(LanguageButton) {
  r.Field("LangText", &LanguageButton::LangText);
  r.Field("LeftButton", &LanguageButton::LeftButton);
  r.Field("RightButton", &LanguageButton::RightButton);
}

void LanguageButton::Init() {
  if (engine::Text* text = LangText.Get()) text->SetText(UISupport::Translate("SID_LANG"));
  // The language is the device's, chosen at start-up: the arrows answer a tap and change nothing.
  for (engine::Button* arrow : {LeftButton.Get(), RightButton.Get()})
    if (arrow) arrow->OnClick.Add(this, [] {});
}

}  // namespace Brannoc
