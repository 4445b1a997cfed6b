/*
 * Turns a tap on either arrow into a flipped boolean, a redrawn label and a call to the owner, in
 * that order.
 */
#include "game/ui/on_off_button.h"

#include "engine/scene/field_codec.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(OnOffButton) {
  r.Field("LeftButton", &OnOffButton::LeftButton);
  r.Field("RightButton", &OnOffButton::RightButton);
  r.Field("MainTextLabel", &OnOffButton::MainTextLabel);
}

void OnOffButton::Init(bool isOn, const std::string& Sid, std::function<void(bool)> callback) {
  ClickCallback = std::move(callback);
  MainTextStr = UISupport::Translate(Sid);
  OnTextStr = UISupport::Translate("SID_ON");
  OffTextStr = UISupport::Translate("SID_OFF");
  // A second Init re-labels the switch; the arrows stay bound once.
  if (!bound_) {
    for (engine::Button* arrow : {LeftButton.Get(), RightButton.Get()})
      if (arrow) arrow->OnClick.Add(this, [this] { OnButtonClick(); });
    bound_ = true;
  }
  // Assigned directly rather than through SetOn, so the owner is not called back for the state it
  // has just handed in.
  IsOn = isOn;
  ShowLabel();
}

void OnOffButton::OnButtonClick() { SetOn(!IsOn); }

void OnOffButton::SetOn(bool isOn) {
  IsOn = isOn;
  ShowLabel();
  // Called last, so a callback that reads IsOn finds the new value; an empty callback is allowed.
  if (ClickCallback) ClickCallback(IsOn);
}

void OnOffButton::ShowLabel() {
  if (engine::Text* label = MainTextLabel.Get()) label->SetText(MainTextStr + " " + (IsOn ? OnTextStr : OffTextStr));
}

}  // namespace Brannoc
