// The settings panel and the small dialogs on the real engine, driven by taps and typing: the
// switches, the player's name with its rules and its way to the server's path, the rate button,
// the exit question, the terms and the download dialog.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/vibration.h"
#include "engine/platform/web_request.h"
#include "game/content/save_manager.h"
#include "game/core/sound_manager.h"
#include "game/net/server_manager.h"
#include "game/ui/download_bundles_panel.h"
#include "game/ui/exit_panel.h"
#include "game/ui/info_panel.h"
#include "game/ui/player_name_rules.h"
#include "game/ui/rate_us_panel.h"
#include "game/ui/settings_panel.h"
#include "game/ui/terms_panel.h"
#include "server/api.h"
#include "server/path_segments.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

// ---- the name rules and the server -------------------------------------------------------------

struct NameCase {
  // Becomes the case's name in the test output through the lambda that ends the instantiation, so
  // each label must be unique and hold only letters, digits or underscores.
  const char* Label;
  // A std::string and not a C string, because the Nul case has a zero byte inside: built with its
  // length of 7 it keeps "Lee", where a plain literal would end after "Ann".
  std::string Name;
  // Also selects which demand is made on the server: OK means it must keep the name unchanged,
  // CONTROL_CHARACTER and NOT_TEXT mean it must refuse. For the two length refusals its answer is
  // left open.
  NameCheck Expected;
};

class PlayerNameTest : public ::testing::TestWithParam<NameCase> {};

// Runs each name through the game's check and then through the encoding and the server's parsing,
// so a change of the rules on one side only makes a case fail.
TEST_P(PlayerNameTest, TheGameRefusesWhatTheServerRefusesAndANameItTakesArrivesWhole) {
  const NameCase& c = GetParam();
  EXPECT_EQ(CheckPlayerName(c.Name), c.Expected);
  // The path the game requests, split and decoded by the server's own parser.
  const std::string path = "/api/UserProfile/SetName/" + engine::PercentEncodePathSegment(c.Name);
  const auto segments = Server::SplitPath(path);
  ASSERT_TRUE(segments.has_value()) << path;
  // The four are api, UserProfile, SetName and the name. With its slash unencoded, "Ann/B 100%"
  // would give five, and the server would see only the part after the slash as the last one.
  ASSERT_EQ(segments->size(), 4u) << "the name did not stay one segment: " << path;
  EXPECT_EQ(segments->back(), c.Name) << path;
  const auto kept = Server::AcceptedName(segments->back());
  if (c.Expected == NameCheck::OK) {
    ASSERT_TRUE(kept.has_value()) << "the server refuses a name the game lets through";
    EXPECT_EQ(*kept, c.Name) << "the server would keep less than the player typed";
  } else if (c.Expected == NameCheck::CONTROL_CHARACTER || c.Expected == NameCheck::NOT_TEXT) {
    EXPECT_FALSE(kept.has_value()) << "the game refuses what the server takes";
  }
}

// The lengths sit on both sides of each limit: 2 and 3, 24 and 25. The last cases are about bytes:
// C2 85 is the valid UTF-8 form of control character U+0085, C3 alone is a lead byte without its
// second byte, and C0 AF is a slash written in two bytes, which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    Names, PlayerNameTest,
    ::testing::Values(NameCase{"Plain", "Anna", NameCheck::OK}, NameCase{"Shortest", "Abe", NameCheck::OK},
                      NameCase{"TwoLetters", "Al", NameCheck::TOO_SHORT}, NameCase{"Empty", "", NameCheck::TOO_SHORT},
                      NameCase{"Longest", std::string(24, 'x'), NameCheck::OK},
                      NameCase{"OneTooLong", std::string(25, 'x'), NameCheck::TOO_LONG},
                      NameCase{"CyrillicTwentyFour", [] {
                                 std::string s;
                                 // 24 letters make 48 bytes and must still pass, so the limit of
                                 // 24 has to count characters and not bytes.
                                 for (int i = 0; i < 24; ++i) s += "\xD0\xAF";  // "Я", two bytes each
                                 return s;
                               }(),
                               NameCheck::OK},
                      NameCase{"SlashSpaceAndPercent", "Ann/B 100%", NameCheck::OK},
                      NameCase{"QueryAndFragment", "a?b#c&d=e", NameCheck::OK},
                      NameCase{"DotDot", "..", NameCheck::TOO_SHORT}, NameCase{"DotDotSlash", "../x", NameCheck::OK},
                      NameCase{"Emoji", "Ann \xF0\x9F\x98\x80", NameCheck::OK},
                      NameCase{"Tab", "Ann\tLee", NameCheck::CONTROL_CHARACTER},
                      NameCase{"NewLine", "Ann\nLee", NameCheck::CONTROL_CHARACTER},
                      NameCase{"Nul", std::string("Ann\0Lee", 7), NameCheck::CONTROL_CHARACTER},
                      NameCase{"Delete", "Ann\x7F", NameCheck::CONTROL_CHARACTER},
                      NameCase{"C1Control", "Ann\xC2\x85", NameCheck::CONTROL_CHARACTER},
                      NameCase{"BrokenUtf8", "Ann\xC3", NameCheck::NOT_TEXT},
                      NameCase{"Overlong", "Ann\xC0\xAF", NameCheck::NOT_TEXT}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- the settings panel ---------------------------------------------------------------------------

class SettingsDialogsTest : public UiTest {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on the HUD being
  // there.
  void SetUp() override {
    hud_ = MakeHud();
    ASSERT_NE(hud_, nullptr);
  }
  // The panel opened last is at the back of the list. The result is null both when no panel is
  // open and when the top one is of another type, so a single null check in a test covers both.
  template <class T>
  T* Top() {
    return ui_->Panels.empty() ? nullptr : dynamic_cast<T*>(ui_->Panels.back().Get());
  }
  SettingsPanel* OpenSettings() {
    ui_->ShowSettingsPanel();
    auto* panel = Top<SettingsPanel>();
    EXPECT_NE(panel, nullptr);
    // Lets the fade-in end, as taps made before that may not reach the buttons. A missing panel is
    // only noted above and comes back as null, so callers must check the result before using it.
    Seconds(0.35f);
    return panel;
  }
  void TapOn(engine::Component* c) {
    // The assertion leaves only this helper: after a null component the calling test carries on
    // without the tap.
    ASSERT_NE(c, nullptr);
    Tap(CentreOf(*c));
  }
  // Focuses the field by a tap, clears it with Backspace, types `text` and ends with Return.
  void TypeInto(engine::InputField* field, const std::string& text) {
    ASSERT_NE(field, nullptr);
    TapOn(field);
    ASSERT_TRUE(field->IsFocused());
    // Taken once before the loop because the text shrinks with every press. Compared with the live
    // size, "Player_42" would get five presses and keep four characters. The size is in bytes, so
    // a name with multi-byte letters gets more presses than it has letters.
    const size_t old_length = field->GetText().size();
    for (size_t i = 0; i < old_length; ++i) {
      run_.PressKey(engine::KeyCode::BACKSPACE);
      Step();
    }
    // The whole text arrives in one step, like a paste. Return follows in a later step and ends
    // the edit, which is when the panel checks the name.
    run_.GetRuntime().GetInput().TextInput(text);
    Step();
    run_.PressKey(engine::KeyCode::RETURN);
    Step();
  }
  GameUI* hud_ = nullptr;
};

TEST_F(SettingsDialogsTest, EitherArrowFlipsASwitchAndItsManagerState) {
  SettingsPanel* panel = OpenSettings();
  ASSERT_NE(panel, nullptr);
  SoundManager* sound = game_->SoundManager.Get();
  ASSERT_NE(sound, nullptr);
  // The starting state is read and not assumed, so the expectations below hold whether the game
  // starts muted or not.
  const bool muted = sound->IsMuted;
  OnOffButton* switch_ = panel->SoundButton.Get();
  ASSERT_NE(switch_, nullptr);
  EXPECT_EQ(TextOf(switch_->MainTextLabel.Get()), muted ? "Sound Off" : "Sound On");
  TapOn(switch_->RightButton.Get());
  EXPECT_EQ(TextOf(switch_->MainTextLabel.Get()), muted ? "Sound On" : "Sound Off");
  EXPECT_EQ(sound->IsMuted, !muted);
  // Both arrows toggle, neither stands for a fixed "on" or "off": the right one flipped the state
  // and the left one brings it back.
  TapOn(switch_->LeftButton.Get());
  EXPECT_EQ(sound->IsMuted, muted);

  const bool music_muted = sound->IsBGMuted;
  TapOn(panel->MusicButton->LeftButton.Get());
  EXPECT_EQ(sound->IsBGMuted, !music_muted);
  EXPECT_EQ(TextOf(panel->MusicButton->MainTextLabel.Get()), music_muted ? "Music On" : "Music Off");

  const bool vibrating = engine::Vibration::Enabled();
  TapOn(panel->VibrationButton->RightButton.Get());
  EXPECT_EQ(engine::Vibration::Enabled(), !vibrating);
  // The saved number is 1 for off and 2 for on: if vibration was on before the tap, it is off now
  // and 1 must be stored.
  EXPECT_EQ(game_->SaveManager->GetVibration(), vibrating ? 1 : 2) << "the choice was not saved";
  EXPECT_EQ(TextOf(panel->LangButton->LangText.Get()), "English");
}

TEST_F(SettingsDialogsTest, ANameIsCheckedBeforeItIsSavedAndSentAndARefusalSaysWhy) {
  // Id and name are set before the panel opens, since the name row is hidden for id 0 and the
  // field is expected to start with the player's name.
  game_->User->Id = 42;
  game_->User->Name = "Player_42";
  SettingsPanel* panel = OpenSettings();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->NameContainer->GetObject().ActiveInHierarchy());
  engine::InputField* field = panel->NameNameInputField.Get();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetText(), "Player_42");
  ServerManager* server = game_->ServerManager.Get();
  // Later checks compare with this count and not with zero, as requests may already have been made
  // before the panel opened.
  const int asked = server->RequestsAsked();

  struct Refusal {
    std::string Typed;
    const char* Shown;
  };
  for (const Refusal& r : {Refusal{"Al", "The name needs at least 3 characters"},
                           Refusal{std::string(25, 'z'), "The name can have at most 24 characters"}}) {
    // A new capture for each refusal, so that the line found below belongs to this name and not to
    // the one before.
    engine::LogCapture log;
    TypeInto(field, r.Typed);
    EXPECT_EQ(TextOf(panel->NameWarningLabel.Get()), r.Shown) << r.Typed;
    EXPECT_EQ(field->GetText(), "Player_42") << "the field did not show the old name again";
    EXPECT_TRUE(log.Contains("Wrong length of the name"));
    EXPECT_EQ(game_->User->Name, "Player_42");
  }
  // The field's own limit stops typing one past the server's: a 30-letter paste is cut to 25 and refused.
  TypeInto(field, std::string(30, 'q'));
  // If the field cut at 24 instead, the pasted name would pass the check and be saved shortened,
  // with no word to the player.
  EXPECT_EQ(TextOf(panel->NameWarningLabel.Get()), "The name can have at most 24 characters");
  // The same name again does nothing, not even a request.
  TypeInto(field, "Player_42");
  EXPECT_EQ(TextOf(panel->NameWarningLabel.Get()), "");
  // The count was taken before the refused names too, so this also shows that none of them was
  // sent.
  EXPECT_EQ(server->RequestsAsked(), asked);

  {
    engine::LogCapture log;
    TypeInto(field, "Ann / Lee?");
    EXPECT_EQ(game_->User->Name, "Ann / Lee?");
    EXPECT_EQ(server->RequestsAsked(), asked + 1);
    // The slash, the spaces and the question mark must be escaped here: a bare slash would start a
    // new path segment and a bare question mark the query.
    EXPECT_TRUE(log.Contains("GetRequest UserProfile/SetName/Ann%20%2F%20Lee%3F")) << "sent otherwise";
    EXPECT_EQ(TextOf(panel->NameWarningLabel.Get()), "");
  }
  EXPECT_EQ(game_->SaveManager->LoadUserProfile()->Name, "Ann / Lee?") << "not saved";
}

TEST_F(SettingsDialogsTest, APlayerWithoutAnAccountSeesNoNameField) {
  game_->User->Id = 0;
  SettingsPanel* panel = OpenSettings();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->NameContainer->GetObject().ActiveSelf());
}

TEST_F(SettingsDialogsTest, RatingFromTheSettingsHidesItsRateButtonAtOnce) {
  SettingsPanel* settings = OpenSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->RateButton->GetObject().ActiveSelf());
  TapOn(settings->RateButton.Get());
  auto* rate = Top<RateUsPanel>();
  ASSERT_NE(rate, nullptr) << "the rate button opened no rate-us panel";
  EXPECT_EQ(ui_->Panels.size(), 2u);
  Seconds(0.35f);
  // A star is chosen before the rate button is tapped; index 1 is the second in the list.
  TapOn(rate->StarButtonList[1].Get());
  TapOn(rate->RateButton.Get());
  // Checked with no wait after the tap, while the rate panel is still closing on top: the settings
  // panel below must be updated at once, not when it is next opened.
  EXPECT_FALSE(settings->RateButton->GetObject().ActiveSelf());
  Seconds(0.35f);
  ASSERT_EQ(ui_->Panels.size(), 1u);
  // Opened again once rated, the settings show no rate button.
  TapOn(settings->CloseButton.Get());
  Seconds(0.35f);
  SettingsPanel* again = OpenSettings();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->RateButton->GetObject().ActiveSelf());
}

// The No half runs first, because after a Yes the quit request is already set and could no longer
// show that No leaves it alone.
TEST_F(SettingsDialogsTest, TheExitQuestionSavesAndQuitsOnYesAndOnlyClosesOnNo) {
  ui_->ShowExitPanel();
  auto* exit = Top<ExitPanel>();
  ASSERT_NE(exit, nullptr);
  Seconds(0.35f);
  TapOn(exit->NoButton.Get());
  Seconds(0.35f);
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  EXPECT_FALSE(engine::Host::Current().QuitRequested());

  game_->User->LevelTotal = 17;
  ui_->ShowExitPanel();
  // Looked up anew, since the panel closed by No is gone and the old pointer must not be used.
  exit = Top<ExitPanel>();
  ASSERT_NE(exit, nullptr);
  Seconds(0.35f);
  TapOn(exit->YesButton.Get());
  EXPECT_TRUE(engine::Host::Current().QuitRequested());
  // The 17 was set only on the profile in memory, so finding it in the loaded profile means that
  // Yes wrote it.
  EXPECT_EQ(game_->SaveManager->LoadUserProfile()->LevelTotal, 17) << "quit without saving the profile";
}

TEST_F(SettingsDialogsTest, TheTermsAreAcceptedOnceEvenUnderATapStorm) {
  int accepted = 0;
  ui_->ShowTermsPanel([&accepted] { ++accepted; });
  auto* terms = Top<TermsPanel>();
  ASSERT_NE(terms, nullptr);
  EXPECT_EQ(terms->CloseButton.Get(), nullptr) << "the terms must not be closable without accepting";
  // Taps during the fade-in reach nothing.
  TapOn(terms->AcceptButton.Get());
  EXPECT_EQ(accepted, 0);
  Seconds(0.35f);
  // No time is left between these taps, so the later ones fall while the panel is closing and must
  // not call the action again.
  for (int i = 0; i < 4; ++i) TapOn(terms->AcceptButton.Get());
  EXPECT_EQ(accepted, 1);
  Seconds(0.35f);
  EXPECT_FALSE(ui_->IsSomePanelOpened());
}

TEST_F(SettingsDialogsTest, TheDownloadDialogShowsProgressAndOfflineOpensTheNoInternetNotice) {
  ui_->ShowDownloadPopupPanel({"pack_3"});
  auto* download = Top<DownloadBundlesPanel>();
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->BundleUIDs, std::vector<std::string>{"pack_3"});
  EXPECT_EQ(TextOf(download->packNameLabel.Get()), "Download new levels");
  Seconds(0.35f);
  // Offline (the client's Ping answers false): the notice opens over the dialog, which stays.
  TapOn(download->yesButton.Get());
  // Gives the connection check a few frames to answer before the panels are counted.
  Step(3);
  ASSERT_EQ(ui_->Panels.size(), 2u);
  auto* notice = Top<InfoPanel>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(TextOf(notice->InfoLabel.Get()), "No internet connection");
  EXPECT_TRUE(download->questionLabel->GetObject().ActiveSelf());

  // Called by hand, as nothing downloads while offline. The label drops the fraction, 45.7
  // becoming 45 and not 46, while the slider keeps 0.457.
  download->OnDownloadProgress(0.457f);
  EXPECT_EQ(TextOf(download->percentageLabel.Get()), "Downloading 45");
  EXPECT_NEAR(download->downloadSlider->Value(), 0.457f, 1e-4f);
  Seconds(0.35f);
  // The notice lies over the dialog, so it has to be closed and faded out before the No button can
  // be tapped.
  ui_->CloseTopPanel();
  Seconds(0.35f);
  TapOn(download->noButton.Get());
  Seconds(0.35f);
  EXPECT_FALSE(ui_->IsSomePanelOpened());
}

}  // namespace
}  // namespace Brannoc
