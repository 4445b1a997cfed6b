// OnOffButton: a switch shown as one label ("Sound On") between two arrow buttons; either arrow
// flips it.
//
//   sound->Init(!muted, "SID_SOUND", [](bool on) { ... });   // Init does not call back
//   sound->SetOn(false);                                      // label "Sound Off", then the callback
#pragma once

#include <functional>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace Brannoc {

class OnOffButton : public engine::Component {
  BRANNOC_COMPONENT(OnOffButton)
 public:
  engine::Ref<engine::Button> LeftButton;
  engine::Ref<engine::Button> RightButton;
  engine::Ref<engine::Text> MainTextLabel;
  bool IsOn = true;
  std::function<void(bool)> ClickCallback;
  std::string MainTextStr, OnTextStr, OffTextStr;

  void Init(bool isOn, const std::string& Sid, std::function<void(bool)> callback);
  void OnButtonClick();
  void SetOn(bool isOn);

 private:
  void ShowLabel();
  bool bound_ = false;
};

}  // namespace Brannoc
