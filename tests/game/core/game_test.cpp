// The game manager on the real engine: points, progression across packs, the rate-us decision,
// the exits, and what survives a restart of the app.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/platform/local_date_time.h"
#include "engine/platform/preferences.h"
#include "game/content/config_manager.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;

std::shared_ptr<LevelPack> PackOf(int num, int levels) {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = num;
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  for (int i = 0; i < levels; ++i) pack->Levels->Add(std::make_shared<LevelInfo>());
  return pack;
}

class GameTest : public GameFixture {
 protected:
  // Runs the loading scene until the start-up has made or loaded the profile.
  void StartUp() {
    RunStartUp();
    game = Game::Instance();
  }
  // Replaces the packs in use by packs of these sizes.
  void UsePacks(std::initializer_list<int> sizes) {
    game->ConfigManager->AllLevelPacks.clear();
    int n = 0;
    for (int size : sizes) game->ConfigManager->AllLevelPacks.push_back(PackOf(n++, size));
  }
  void SetFrontier(int pack, int level) { game->User->SetNewLevel(pack, level); }
  Game* game = nullptr;
};

TEST_F(GameTest, AddPointsCountsAStreakStepEvenForZeroAndRaisesTheNewTotal) {
  StartUp();
  std::vector<int> seen;
  game->PointsChangedEvent.Add([&seen](int total) { seen.push_back(total); });
  game->AddPoints(5);
  game->AddPoints(0);
  EXPECT_EQ(game->CurrentPoints(), 5);
  EXPECT_EQ(game->CurrentStreak(), 2);
  EXPECT_EQ(seen, (std::vector<int>{5, 5}));
}

TEST_F(GameTest, ResetBelowTheBestSendsNothingAndBeatingTheBestSendsOneHighScore) {
  StartUp();
  ServerManager* server = game->ServerManager.Get();
  const int before = server->RequestsAsked();
  game->AddPoints(7);
  game->ResetPoints();  // 0 is not above the best of 0
  EXPECT_EQ(game->MaxPoints(), 0);
  EXPECT_EQ(server->RequestsAsked(), before);
  EXPECT_EQ(game->CurrentStreak(), 0);

  UsePacks({3});
  game->AddPoints(9);
  game->CurrentLevelCompleted();  // saves the points: a new best
  EXPECT_EQ(game->MaxPoints(), 9);
  EXPECT_EQ(game->SaveManager->MaxPoints(), 9);
  EXPECT_EQ(server->RequestsAsked(), before + 1);
  game->ResetPoints();
  EXPECT_EQ(game->MaxPoints(), 9);
  EXPECT_EQ(server->RequestsAsked(), before + 1);
}

struct CompletionCase {
  const char* name;
  std::vector<int> packs;
  int frontier_pack, frontier_level;  // before the win
  int playing_pack, playing_level;    // before the win
  int want_frontier_pack, want_frontier_level;
  int want_playing_pack, want_playing_level;
};

TEST_F(GameTest, LevelCompletionAdvancesTheFrontierOrThePlayingPosition) {
  const CompletionCase cases[] = {
      {"next level of the frontier pack", {10, 12}, 0, 3, 0, 3, 0, 4, 0, 4},
      {"last level of the frontier pack", {10, 12}, 0, 9, 0, 9, 1, 0, 1, 0},
      {"last level of the last pack", {10, 12}, 1, 11, 1, 11, 2, 0, 2, 0},
      {"random levels after the last pack", {10, 12}, 2, 0, 2, 0, 2, 0, 2, 0},
      {"replay of pack 0 behind frontier (2, 5)", {10, 12, 8}, 2, 5, 0, 9, 2, 5, 1, 0},
      {"replay inside pack 0", {10, 12, 8}, 2, 5, 0, 4, 2, 5, 0, 5},
      // A replay that reaches the frontier pack at level 0 moves the frontier on from where it stood.
      {"replay reaching the frontier pack", {10, 12, 8}, 1, 6, 1, 0, 1, 7, 1, 7},
  };
  StartUp();
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    game->ConfigManager->AllLevelPacks.clear();
    for (size_t i = 0; i < c.packs.size(); ++i) game->ConfigManager->AllLevelPacks.push_back(PackOf(int(i), c.packs[i]));
    SetFrontier(c.frontier_pack, c.frontier_level);
    game->SetPlayingPosition(c.playing_pack, c.playing_level);
    const int total = game->User->LevelTotal;
    game->CurrentLevelCompleted();
    EXPECT_EQ(game->User->CurrentPack, c.want_frontier_pack);
    EXPECT_EQ(game->User->CurrentLevel, c.want_frontier_level);
    EXPECT_EQ(game->CurrentLevelPackPlaying(), c.want_playing_pack);
    EXPECT_EQ(game->CurrentLevelPlaying(), c.want_playing_level);
    EXPECT_EQ(game->User->LevelTotal, total + 1);
    // The profile is saved at once.
    auto saved = game->SaveManager->LoadUserProfile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->CurrentPack, c.want_frontier_pack);
    EXPECT_EQ(saved->CurrentLevel, c.want_frontier_level);
  }
}

TEST_F(GameTest, BasePointsCountTheLevelsBeforeTheOnePlayed) {
  StartUp();
  UsePacks({10, 12});
  game->SetPlayingPosition(1, 3);
  EXPECT_EQ(game->CalculatePointsForLevelPlaying(), 13);
  game->SetPlayingPosition(2, 0);
  EXPECT_EQ(game->CalculatePointsForLevelPlaying(), 22);
  game->SetPlayingPosition(0, 0);
  EXPECT_EQ(game->CalculatePointsForLevelPlaying(), 0);
}

TEST_F(GameTest, ChoosingThePackBeingPlayedChangesNothing) {
  StartUp();
  UsePacks({10, 12});
  SetFrontier(1, 4);
  game->SetPlayingPosition(1, 2);
  game->ChangeLevelPackTo(1);
  EXPECT_EQ(game->CurrentLevelPackPlaying(), 1);
  EXPECT_EQ(game->CurrentLevelPlaying(), 2);
  game->ChangeLevelPackTo(0);  // an earlier pack starts at its first level
  EXPECT_EQ(game->CurrentLevelPackPlaying(), 0);
  EXPECT_EQ(game->CurrentLevelPlaying(), 0);
  game->ChangeLevelPackTo(1);  // back to the frontier pack: the frontier's level
  EXPECT_EQ(game->CurrentLevelPackPlaying(), 1);
  EXPECT_EQ(game->CurrentLevelPlaying(), 4);
}

TEST_F(GameTest, WithoutAProfileThePositionsFallBackToTheFirstLevel) {
  StartUp();
  game->User = nullptr;
  EXPECT_EQ(game->LevelPack(), 0);
  EXPECT_EQ(game->Level(), 0);
  EXPECT_EQ(game->WorldLevelPair().I1, 1);
  EXPECT_EQ(game->WorldLevelPair().I2, 1);
  game->SetPlayingPosition(3, 3);
  game->SetupLevelVariables();
  EXPECT_EQ(game->CurrentLevelPackPlaying(), 0);
  EXPECT_EQ(game->CurrentLevelPlaying(), 0);
}

TEST_F(GameTest, RatingWithFourStarsRecordsItAndOnlyFiveOpensTheStorePage) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  StartUp();
  int raised = 0;
  game->OnRateGameEvent.Add([&raised] { ++raised; });
  const std::string opened = "No desktop session to open market://details?id=org.brannoc.game";
  game->RateGame(4);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(game->SaveManager->GetRateGame());
  EXPECT_FALSE(Log().Contains(opened));
  game->RateGame(5);
  EXPECT_EQ(Log().Count(opened), 1u);
}

TEST_F(GameTest, TheSavedKeysAndTheProfileAreReadBackAfterARestart) {
  StartUp();
  UsePacks({2, 2});
  game->User->Name = "Ann";
  game->AddPoints(4);
  game->AddPoints(6);
  game->CurrentLevelCompleted();  // frontier (0, 1), points 10 saved, best 10
  game->AddPoints(11);
  game->CurrentLevelCompleted();  // frontier (1, 0), points 21, best 21
  StopApp();

  // Exactly the stored form, read from the preferences file the app wrote.
  std::ifstream file(ConfigDir() + "/preferences.json");
  std::stringstream text;
  text << file.rdbuf();
  const std::string prefs = text.str();
  EXPECT_NE(prefs.find("{\\\"Id\\\":0,\\\"CurrentPack\\\":1,\\\"CurrentLevel\\\":0,\\\"LevelTotal\\\":2,\\\"Inventory\\\":[],"
                       "\\\"Characters\\\":[],\\\"Choreography\\\":[],\\\"Name\\\":\\\"Ann\\\"}"),
            std::string::npos)
      << prefs;

  StartUp();
  EXPECT_EQ(game->CurrentPoints(), 21);
  EXPECT_EQ(game->CurrentStreak(), 3);
  EXPECT_EQ(game->MaxPoints(), 21);
  ASSERT_TRUE(game->User);
  EXPECT_EQ(game->User->Name, "Ann");
  EXPECT_EQ(game->User->CurrentPack, 1);
  EXPECT_EQ(game->User->CurrentLevel, 0);
  EXPECT_EQ(game->User->LevelTotal, 2);
  // The playing position starts at the frontier.
  EXPECT_EQ(game->CurrentLevelPackPlaying(), 1);
  EXPECT_EQ(game->CurrentLevelPlaying(), 0);
}

}  // namespace
}  // namespace Brannoc
