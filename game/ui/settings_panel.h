// SettingsPanel: sound, music and vibration switches, the language line, the player's name, the
// terms link and a rate button.
//
//   ui->ShowSettingsPanel();   // Init wires everything from the managers
//
// The name field is shown only to a player with a server account. A finished edit that changes
// the name renames the player (Game::SetNewUserName: saved and sent to the server) when it keeps
// to the name rules (player_name_rules.h); otherwise NameWarningLabel shows why and the field
// shows the name the panel opened with again.
#pragma once

#include <string>

#include "engine/event/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "game/ui/base_panel.h"
#include "game/ui/language_button.h"
#include "game/ui/on_off_button.h"

namespace Brannoc {

class SettingsPanel : public BasePanel {
  BRANNOC_COMPONENT(SettingsPanel)
 public:
  engine::Ref<OnOffButton> SoundButton;
  engine::Ref<OnOffButton> MusicButton;
  engine::Ref<OnOffButton> VibrationButton;
  engine::Ref<LanguageButton> LangButton;
  engine::Ref<engine::Transform> NameContainer;
  engine::Ref<engine::InputField> NameNameInputField;
  engine::Ref<engine::Text> NameWarningLabel;  // why a name was refused; empty otherwise
  engine::Ref<engine::Button> TermsButton;
  engine::Ref<engine::Button> RateButton;
  std::string CurrentName;

  void Init();
  void OnSoundClick(bool on);
  void OnMusicClick(bool on);
  void OnVibrationClick(bool on);
  void OnRateGame();
  void OnNameEditFinish(const std::string& NewName);
  void OnDestroy() override;

 private:
  engine::EventHandle rate_listener_{};
  bool listening_rate_ = false;
};

}  // namespace Brannoc
