/*
 * Wires the settings controls to the sound manager, the vibration, the save data and the player's
 * account. Init reads the current states and binds the handlers, which look the game up afresh
 * through TheGame when they run. The rate button also follows an event of the game, so its
 * listener has to go when the rating comes or the panel is destroyed; listening_rate_ keeps it
 * from being removed twice. The name part comes last in Init because a player without an account
 * leaves the method there.
 */
#include "game/ui/settings_panel.h"

#include "engine/core/log.h"
#include "engine/platform/vibration.h"
#include "engine/scene/field_codec.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"
#include "game/core/sound_manager.h"
#include "game/ui/base_panel_fields.h"
#include "game/ui/player_name_rules.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(SettingsPanel) {
  DescribeBasePanelFields(r);
  r.Field("SoundButton", &SettingsPanel::SoundButton);
  r.Field("MusicButton", &SettingsPanel::MusicButton);
  r.Field("VibrationButton", &SettingsPanel::VibrationButton);
  r.Field("LangButton", &SettingsPanel::LangButton);
  r.Field("NameContainer", &SettingsPanel::NameContainer);
  r.Field("NameNameInputField", &SettingsPanel::NameNameInputField);
  r.Field("NameWarningLabel", &SettingsPanel::NameWarningLabel);
  r.Field("TermsButton", &SettingsPanel::TermsButton);
  r.Field("RateButton", &SettingsPanel::RateButton);
}

namespace {
// Asks Exist first, so callers get null rather than reach for an instance that is not there, and
// have to test for it.
Game* TheGame() { return Game::Exist() ? Game::Instance() : nullptr; }
}  // namespace

void SettingsPanel::Init() {
  Game* game = TheGame();
  if (engine::Button* close = CloseButton.Get()) close->OnClick.Add(this, [this] { Close(); });
  SoundManager* sound = game ? game->SoundManager.Get() : nullptr;
  // The manager holds a mute flag while the switch shows On, so the value is inverted; with no
  // sound manager the switch starts at On.
  if (OnOffButton* b = SoundButton.Get()) b->Init(!(sound && sound->IsMuted), "SID_SOUND", [this](bool on) { OnSoundClick(on); });
  if (OnOffButton* b = MusicButton.Get()) b->Init(!(sound && sound->IsBGMuted), "SID_MUSIC", [this](bool on) { OnMusicClick(on); });
  if (OnOffButton* b = VibrationButton.Get()) b->Init(engine::Vibration::Enabled(), "SID_VIBRATION", [this](bool on) { OnVibrationClick(on); });
  if (LanguageButton* b = LangButton.Get()) b->Init();
  if (engine::Button* terms = TermsButton.Get()) terms->OnClick.Add(this, [] {
      if (Game* g = TheGame()) g->OpenTermsAndPrivacyUrl();
    });

  SaveManager* save = game ? game->SaveManager.Get() : nullptr;
  if (engine::Button* rate = RateButton.Get()) {
    // A player who has already rated gets no button, and then no listener is needed either.
    if (save && save->GetRateGame()) {
      rate->GetObject().SetActive(false);
    } else {
      rate->OnClick.Add(this, [this] {
        // A delay of 0 skips the only wait in ShowRateUsPanel.
        if (Game* g = TheGame())
          if (UIManager* ui = g->UI.Get()) StartRoutine(ui->ShowRateUsPanel(0));
      });
      if (game) {
        rate_listener_ = game->OnRateGameEvent.Add(this, [this] { OnRateGame(); });
        listening_rate_ = true;
      }
    }
  }

  if (engine::Text* warning = NameWarningLabel.Get()) warning->SetText("");
  // Only a positive Id counts as an account; without one the name row is hidden and CurrentName is
  // not filled.
  if (!game || !game->User || game->User->Id <= 0) {
    if (engine::Transform* names = NameContainer.Get()) names->GetObject().SetActive(false);
    return;
  }
  if (engine::Transform* names = NameContainer.Get()) names->GetObject().SetActive(true);
  CurrentName = game->User->Name;
  if (engine::InputField* field = NameNameInputField.Get()) {
    // The server keeps at most this many characters; the field lets one more in so that a long
    // name is refused with its reason rather than cut silently.
    field->SetCharacterLimit(int(MAX_NAME_LENGTH) + 1);
    // Set without notifying, so that filling in the stored name is not taken for an edit.
    field->SetTextWithoutNotify(CurrentName);
    field->OnEndEdit.Add(this, [this](const std::string& text) { OnNameEditFinish(text); });
  }
}

void SettingsPanel::OnSoundClick(bool) {
  if (Game* game = TheGame())
    if (SoundManager* sound = game->SoundManager.Get()) sound->MuteUISounds();
}

void SettingsPanel::OnMusicClick(bool) {
  if (Game* game = TheGame())
    if (SoundManager* sound = game->SoundManager.Get()) sound->MuteBG();
}

// The new state comes from the vibration setting itself, not from the argument, and the same value
// goes to that setting and to the save.
void SettingsPanel::OnVibrationClick(bool) {
  const bool on = !engine::Vibration::Enabled();
  engine::Vibration::SetEnabled(on);
  if (Game* game = TheGame())
    if (SaveManager* save = game->SaveManager.Get()) save->SetVibration(on);
}

// Once the rating is given, the handler takes itself off the event and hides the button.
void SettingsPanel::OnRateGame() {
  if (listening_rate_)
    if (Game* game = TheGame()) game->OnRateGameEvent.Remove(rate_listener_);
  listening_rate_ = false;
  if (engine::Button* rate = RateButton.Get()) rate->GetObject().SetActive(false);
}

void SettingsPanel::OnNameEditFinish(const std::string& NewName) {
  if (NewName == CurrentName) {
    if (engine::Text* warning = NameWarningLabel.Get()) warning->SetText("");
    return;
  }
  const NameCheck check = CheckPlayerName(NewName);
  if (check == NameCheck::OK) {
    if (engine::Text* warning = NameWarningLabel.Get()) warning->SetText("");
    if (Game* game = TheGame()) game->SetNewUserName(NewName);
    return;
  }
  if (check == NameCheck::TOO_SHORT || check == NameCheck::TOO_LONG) engine::Log::Warning("Wrong length of the name");
  else engine::Log::Warning("The name holds a character that is not allowed");
  // The number handed to the text is the limit that was broken: a name of 2 characters gives 3,
  // one of 25 gives 24. A refused character also comes with 24.
  const std::string limit = std::to_string(check == NameCheck::TOO_SHORT ? MIN_NAME_LENGTH : MAX_NAME_LENGTH);
  if (engine::Text* warning = NameWarningLabel.Get()) warning->SetText(UISupport::Format(UISupport::Translate(NameCheckSid(check)), limit));
  if (engine::InputField* field = NameNameInputField.Get()) field->SetTextWithoutNotify(CurrentName);
}

void SettingsPanel::OnDestroy() {
  if (listening_rate_)
    if (Game* game = TheGame()) game->OnRateGameEvent.Remove(rate_listener_);
  listening_rate_ = false;
}

}  // namespace Brannoc
