// The analytics events of the real game, headless, read back from the events file the desktop
// back end writes: a level run with a game over, a revive and a finish, the reported level being
// the player's progress, the rate-us answer, and which events write the buffer out at once.
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/file_util.h"
#include "engine/physics/collider.h"
#include "engine/platform/analytics.h"
#include "game/content/config_manager.h"
#include "game/core/game.h"
#include "game/course/path_sweep.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/services/ad_network_comp.h"
#include "game/services/ads_manager.h"
#include "game/services/analytics_manager.h"
#include "game/ui/click_to_jump_overlay.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

// The events file as (name, params as compact JSON) pairs, after checking every line's form.
struct Line {
  std::string Name;
  std::string Params;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Line& l) { return out << l.Name << " " << l.Params; }

class AnalyticsTest : public GameFixture {
 protected:
  std::string EventsPath() const { return AppDataDir() + "/analytics/events.jsonl"; }
  std::vector<Line> Events() const {
    std::vector<Line> lines;
    std::ifstream in(EventsPath());
    std::string text;
    while (std::getline(in, text)) {
      const auto j = nlohmann::ordered_json::parse(text, nullptr, false);
      EXPECT_TRUE(j.is_object() && j.size() == 3 && j.begin().key() == "time") << text;
      if (!j.is_object()) continue;
      // ISO 8601 in UTC: 2026-12-24T21:15:45.120Z
      const std::string time = j.value("time", "");
      EXPECT_EQ(time.size(), 24u) << text;
      EXPECT_TRUE(time.size() == 24 && time[10] == 'T' && time.back() == 'Z') << text;
      lines.push_back({j.value("name", ""), j["params"].dump()});
    }
    return lines;
  }
  std::vector<Line> EventsNamed(const std::string& name) const {
    std::vector<Line> out;
    for (const Line& l : Events())
      if (l.Name == name) out.push_back(l);
    return out;
  }

  LevelController* Level() const { return Game::Instance()->LevelController.Get(); }
  HeroMoveHandler* Hero() const { return Level()->HeroMoveHandler.Get(); }
  void BeginRun() {
    UIManager* ui = Game::Instance()->UI.Get();
    ASSERT_TRUE(StepUntil([&] {
      LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
      auto* overlay = Level()->GameUI->ClickToStartOverlay.Get();
      return (!loader || !loader->GetObject().ActiveInHierarchy()) && overlay->GetObject().ActiveInHierarchy() &&
             overlay->OverlayButton->IsInteractable();
    }, 600));
    TapCentre();
    ASSERT_TRUE(StepUntil([this] { return Level()->CurrentGameState == GameState::GAME; }, 3));
    ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps(); }, 600));
    ClickToJumpOverlay* hint = Level()->GameUI->ClickToJumpOverlay.Get();
    ASSERT_TRUE(StepUntil([hint] { return hint->GetObject().ActiveInHierarchy() && hint->PanelCG->Alpha() >= 1; }, 60));
    TapCentre();
    ASSERT_TRUE(StepUntil([hint] { return !hint->GetObject().ActiveInHierarchy(); }, 60));
  }
  // Waits for the way ahead to be clear (or blocked) and taps.
  void DashWhen(bool clear) {
    ASSERT_TRUE(StepUntil([this, clear] { return HeroTakesTaps() && HeroPathClear() == clear; }, 1200));
    TapCentre();
    Step();
    ASSERT_TRUE(StepUntil([this] { return !Hero()->IsMoving; }, 2000));
  }
};

TEST_F(AnalyticsTest, AGameOverThenARevivedFinishReportsOneFailedLevelFinish) {
  StartGame();
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  EXPECT_EQ(Events(), (std::vector<Line>{{"level_start", R"({"level":1,"world":1})"}}));

  // One obstacle passed, then a blocked tap: the crash.
  ASSERT_NO_FATAL_FAILURE(DashWhen(true));
  ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps() && !HeroPathClear(); }, 1200));
  TapCentre();
  ASSERT_TRUE(StepUntil([this] { return Level()->CurrentGameState == GameState::GAME_OVER; }, 120));
  ASSERT_TRUE(StepUntil([] { return engine::FindObjectOfType<GameOverPanel>() != nullptr; }, 600));
  const std::vector<Line> after_crash = EventsNamed("level_finish");
  ASSERT_EQ(after_crash.size(), 1u);
  const auto failed = nlohmann::ordered_json::parse(after_crash[0].Params);
  EXPECT_EQ(failed["world"], 1);
  EXPECT_EQ(failed["level"], 1);
  EXPECT_EQ(failed["result"], "failed");
  EXPECT_GT(failed["progress"].get<int>(), 0);
  EXPECT_LT(failed["progress"].get<int>(), 100);
  // The keys in the order the game gives them.
  std::vector<std::string> keys;
  for (const auto& [k, v] : failed.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"world", "level", "result", "time", "progress"}));

  // The revive button's tap closes the panel and asks for the ad; its reward arrives as the ad
  // service gives it, and the hero is revived.
  engine::FindObjectOfType<GameOverPanel>()->Hide();
  ASSERT_TRUE(StepUntil([] { return engine::FindObjectOfType<GameOverPanel>() == nullptr; }, 120));
  AdNetworkComp* network = Game::Instance()->AdsManager->AdNetwork.Get();
  ASSERT_NE(network, nullptr);
  network->onFinishRewardedEvent.Invoke(AdsManager::REVIVE);
  ASSERT_TRUE(StepUntil([this] { return Level()->CurrentGameState == GameState::GAME; }, 120));
  // Clear dashes to the end of the level.
  while (Level()->CurrentGameState == GameState::GAME) ASSERT_NO_FATAL_FAILURE(DashWhen(true));
  ASSERT_EQ(Level()->CurrentGameState, GameState::FINISH);
  Step(10);
  engine::Analytics::Service().Flush();

  // The completion after the revive reports nothing: no new start was reported.
  EXPECT_EQ(EventsNamed("level_finish"), after_crash);
  EXPECT_EQ(EventsNamed("level_start").size(), 1u);
  // The crash's revive check, with no ad ready.
  EXPECT_EQ(EventsNamed("video_ads_available"),
            (std::vector<Line>{{"video_ads_available", R"({"ad_type":"rewarded","placement":"revive","result":"not_available","connection":0})"}}));
}

// Completing the third level of the first pack (of four levels) after 12.9 s: the finish names the
// progress the player has already moved on to (level 4), the time is truncated.
TEST_F(AnalyticsTest, TheFinishOfTheThirdLevelAfter12point9SecondsReportsLevel4AndTime12) {
  StartGame();
  Game* game = Game::Instance();
  // The packaged first pack has three levels: a fourth, so that the third is not its last.
  auto& levels = *game->ConfigManager->AllLevelPacks.at(0)->Levels;
  levels.Add(levels[levels.Count() - 1]);
  game->User->CurrentPack = 0;
  game->User->CurrentLevel = 2;
  AnalyticsManager* analytics = game->AnalyticsManager.Get();
  ASSERT_NE(analytics, nullptr);
  analytics->StartLevel();
  AdvanceSeconds(12.9f);
  game->CurrentLevelCompleted();
  analytics->EndLevel(true, false, 100);
  // Ended once: a second end of the same run reports nothing.
  analytics->EndLevel(false, true, 50);
  EXPECT_EQ(Events(), (std::vector<Line>{
                          {"level_start", R"({"level":3,"world":1})"},
                          {"level_finish", R"({"world":1,"level":4,"result":"finished","time":12,"progress":100})"},
                      }));

  // Leaving with the back button: "left". The rate-us answers wait in the buffer until a flush.
  analytics->StartLevel();
  AdvanceSeconds(1.5f);
  analytics->EndLevel(false, true, 37);
  analytics->RateUs(0);
  analytics->RateUs(4);
  const std::vector<Line> written = Events();
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[3], (Line{"level_finish", R"({"world":1,"level":4,"result":"left","time":1,"progress":37})"}));
  engine::Analytics::Service().Flush();
  const std::vector<Line> all = Events();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[4], (Line{"rate_us", R"({"rate_result":0})"}));
  EXPECT_EQ(all[5], (Line{"rate_us", R"({"rate_result":4})"}));
}

// What is buffered when the app stops is written out, not lost.
TEST_F(AnalyticsTest, BufferedEventsAreWrittenWhenTheAppStops) {
  StartGame();
  Game::Instance()->AnalyticsManager->RateUs(5);
  EXPECT_TRUE(Events().empty());
  StopApp();
  EXPECT_EQ(Events(), (std::vector<Line>{{"rate_us", R"({"rate_result":5})"}}));
}

}  // namespace
}  // namespace Brannoc
