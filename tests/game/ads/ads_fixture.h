// AdsFixture: the real game headless with the house-ad service in one of its modes, the ad
// settings and the player's progress set before "Main" loads (as a settings file and a saved
// profile would give them), and the steps a player takes around the ads: a run, a crash, the
// game-over panel's overlay and revive button, the ad's close button, all through taps.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ads/house_ads.h"
#include "engine/physics/collider.h"
#include "engine/platform/analytics.h"
#include "engine/platform/preferences.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "game/content/config_manager.h"
#include "game/content/save_manager.h"
#include "game/content/user_profile.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/services/ad_network_comp.h"
#include "game/services/ads_manager.h"
#include "game/ui/click_to_jump_overlay.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/finish_panel.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/revive_timer.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/shot_size.h"

namespace Brannoc::Testing {

// The ad settings and the progress a test starts from.
struct AdsSetup {
  int banner_free = 1;
  int ads_free = 1;
  int seconds_between_interstitials = 0;
  int seconds_between_rewarded = 0;
  int level_total = 0;     // levels completed
  int current_level = 0;   // the frontier level within the first pack (also the level played)
};

class AdsFixture : public GameFixture {
 protected:
  using AdFailureMode = engine::AdFailureMode;

  // Starts the app on a saved profile at the setup's progress, sets the ad settings as soon as the
  // start-up has read them (long before "Main" loads), and runs into "Main".
  void StartWithAds(AdFailureMode mode, AdsSetup setup = {}) {
    GameOptions options;
    options.ads = mode;
    options.windowed = windowed_;
    options.lang = lang_;
    if (const Testing::ShotSize size = Testing::ShotSizeFromEnvironment(); windowed_ && size.FromEnvironment)
      options.width = size.Width, options.height = size.Height;
    ASSERT_NO_FATAL_FAILURE(StartApp(options));
    UserProfile profile;
    profile.Name = "Player";
    profile.CurrentLevel = setup.current_level;
    profile.LevelTotal = setup.level_total;
    engine::Preferences::SetString(SaveManager::USER_PROFILE, profile.ToJson());
    ASSERT_TRUE(StepUntil([] {
      return Game::Exist() && Game::Instance()->ConfigManager && Game::Instance()->ConfigManager->GeneralSettings;
    }, 600)) << "the start-up did not read the settings";
    ASSERT_NE(ActiveSceneName(), Constants::Scenes::MainScene) << "the settings must be set before \"Main\" loads";
    ASSERT_TRUE(Game::Instance()->ConfigManager->GeneralSettings->AdSettings);
    auto& ads = *Game::Instance()->ConfigManager->GeneralSettings->AdSettings;
    ads.BannerFreeAmount = int16_t(setup.banner_free);
    ads.AdsFreeAmount = int16_t(setup.ads_free);
    ads.SecondsBetweenInterstitials = setup.seconds_between_interstitials;
    ads.SecondsBetweenRewardedAds = setup.seconds_between_rewarded;
    ASSERT_TRUE(StepUntil([this] { return ActiveSceneName() == Constants::Scenes::MainScene; }, 600));
    Step();
    ASSERT_NE(Level(), nullptr);
    ASSERT_EQ(Game::Instance()->User->LevelTotal, setup.level_total);
    ASSERT_EQ(Game::Instance()->CurrentLevelPlaying(), setup.current_level);
    Level()->OnGameStateChange.Add([this](GameState s) { states_.push_back(s); });
  }

  static engine::HouseAdService& House() { return static_cast<engine::HouseAdService&>(engine::Ads::Service()); }
  static AdsManager* Ads() { return Game::Instance()->AdsManager.Get(); }
  static AdNetworkComp* Network() { return Ads()->AdNetwork.Get(); }
  static LevelController* Level() { return Game::Instance()->LevelController.Get(); }
  static HeroMoveHandler* Hero() { return Level()->HeroMoveHandler.Get(); }

  // Both ads loaded.
  void WaitForAds() {
    ASSERT_TRUE(StepUntil([] { return Network()->IsReady(AdsManager::INTERSTITIAL) && Network()->IsReady(AdsManager::REWARDED); },
                          int(60 * (engine::HouseAdService::kInitializeSeconds + engine::HouseAdService::kLoadSeconds) + 10)));
  }

  // The hero takes a tap and no loading cover is in front of it.
  bool HeroPlayable() const {
    UIManager* ui = Game::Instance()->UI.Get();
    LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
    return HeroTakesTaps() && !(loader && loader->GetObject().ActiveInHierarchy());
  }
  bool StartOverlayUp() const {
    UIManager* ui = Game::Instance()->UI.Get();
    LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
    auto* overlay = Level()->GameUI->ClickToStartOverlay.Get();
    return (!loader || !loader->GetObject().ActiveInHierarchy()) && overlay->GetObject().ActiveInHierarchy() &&
           overlay->OverlayButton->IsInteractable();
  }
  void TapStartOverlay() {
    ASSERT_TRUE(StepUntil([this] { return StartOverlayUp(); }, 600));
    TapCentre();
    Step(2);  // down, then up: the click
  }
  // After the start overlay's tap: the run's hint tapped away, the first dash may be given.
  void TakeTheHint() {
    ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps(); }, 600)) << "input stayed blocked after the start";
    ClickToJumpOverlay* hint = Level()->GameUI->ClickToJumpOverlay.Get();
    ASSERT_TRUE(StepUntil([hint] { return hint->GetObject().ActiveInHierarchy() && hint->PanelCG->Alpha() >= 1; }, 60));
    TapCentre();
    ASSERT_TRUE(StepUntil([hint] { return !hint->GetObject().ActiveInHierarchy(); }, 60));
  }
  // After a restart the run goes on without the hint.
  void WaitUntilHeroTakesTaps() { ASSERT_TRUE(StepUntil([this] { return HeroPlayable(); }, 600)); }
  void BeginRun() {
    ASSERT_NO_FATAL_FAILURE(TapStartOverlay());
    ASSERT_EQ(Level()->CurrentGameState, GameState::GAME);
    ASSERT_NO_FATAL_FAILURE(TakeTheHint());
  }
  void DashWhen(bool clear) {
    ASSERT_TRUE(StepUntil([this, clear] { return HeroPlayable() && HeroPathClear() == clear; }, 1200));
    TapCentre();
    Step();
    ASSERT_TRUE(StepUntil([] { return !Hero()->IsMoving; }, 2000));
  }
  void FinishLevel() {
    while (Level()->CurrentGameState == GameState::GAME) ASSERT_NO_FATAL_FAILURE(DashWhen(true));
    ASSERT_EQ(Level()->CurrentGameState, GameState::FINISH);
  }
  // The finish panel faded in, then tapped away: the start screen of the next level.
  void TapFinishPanelAway() {
    ASSERT_TRUE(StepUntil([] {
      FinishPanel* p = engine::FindObjectOfType<FinishPanel>();
      return p && p->CGroup->Alpha() >= 1;
    }, 600));
    TapCentre();
    ASSERT_TRUE(StepUntil([] { return Level()->CurrentGameState == GameState::NEXT; }, 300));
  }
  // A blocked dash, then the game-over panel faded in and taking taps.
  void CrashIntoGameOverPanel() {
    ASSERT_TRUE(StepUntil([this] { return HeroPlayable() && !HeroPathClear(); }, 1200));
    TapCentre();
    Step();
    ASSERT_TRUE(Hero()->IsMoving) << "the blocked dash did not start";
    ASSERT_TRUE(StepUntil([] { return Level()->CurrentGameState == GameState::GAME_OVER; }, 120))
        << "state " << GameStateName(Level()->CurrentGameState) << " moving " << Hero()->IsMoving << " obstacle " << Level()->NumObstaclesFinished;
    ASSERT_NO_FATAL_FAILURE(WaitForGameOverPanel());
  }
  // The game-over panel on the screen that is not going away.
  static GameOverPanel* Panel() {
    for (GameOverPanel* p : engine::FindObjectsOfType<GameOverPanel>())
      if (p->CGroup->Interactable()) return p;
    return nullptr;
  }
  void WaitForGameOverPanel() {
    ASSERT_TRUE(StepUntil([] {
      GameOverPanel* p = Panel();
      return p && p->CGroup->Alpha() >= 1 && p->CGroup->Interactable() && p->OverlayButton->IsInteractable();
    }, 600)) << "no game-over panel";
  }
  static bool ReviveOffered() {
    GameOverPanel* p = Panel();
    ReviveTimer* timer = p ? p->ReviveTimer.Get() : nullptr;
    return timer && timer->GetObject().ActiveInHierarchy() && timer->IsCounting();
  }
  void TapRect(const engine::Rect& r) { Tap(r.x + r.width / 2, r.y + r.height / 2); }
  void TapRevive() {
    ASSERT_TRUE(ReviveOffered());
    GameOverPanel* panel = Panel();
    TapRect(panel->ReviveTimer->YesButton->GetObject().GetComponent<engine::RectTransform>()->ScreenRect());
    // The panel hides itself on the tap (it fades out for a while, so it is still there).
    ASSERT_TRUE(StepUntil([panel] { return !panel->CGroup->Interactable(); }, 3)) << "the revive button took no tap";
  }
  // The close button of the full-screen ad, as the player taps it.
  void TapAdClose() {
    engine::Object* close = engine::Object::Find(engine::HouseAdService::kCloseButton);
    ASSERT_NE(close, nullptr) << "no close button on the screen";
    TapRect(close->GetComponent<engine::RectTransform>()->ScreenRect());
    Step();
  }
  void WaitForCountdownEnd() {
    ASSERT_TRUE(StepUntil([] { return House().SecondsLeft() <= 0; },
                          int(60 * engine::HouseAdService::kRewardedSeconds) + 10));
  }
  bool AdUp(engine::AdFormat format) const { return House().ShowingFormat() == format; }

  // The analytics events of one name (the buffer written out first), their parameters as JSON.
  std::vector<std::string> Events(const std::string& name) {
    engine::Analytics::Service().Flush();
    std::vector<std::string> out;
    std::ifstream in(AppDataDir() + "/analytics/events.jsonl");
    std::string text;
    while (std::getline(in, text)) {
      const auto j = nlohmann::ordered_json::parse(text, nullptr, false);
      if (j.is_object() && j.value("name", "") == name) out.push_back(j["params"].dump());
    }
    return out;
  }
  static std::string Available(const std::string& type, const std::string& placement, bool available) {
    return R"({"ad_type":")" + type + R"(","placement":")" + placement + R"(","result":")" +
           (available ? "available" : "not_available") + R"(","connection":0})";
  }

  std::vector<GameState> states_;
  bool windowed_ = false;  // StartWithAds opens a real window
  std::string lang_ = "en";
};

}  // namespace Brannoc::Testing
