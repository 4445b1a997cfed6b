// The game manager on the real engine: points, progression across packs, the rate-us decision,
// the exits, and what survives a restart of the app.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/assets/bundle_writer.h"
#include "engine/platform/application.h"
#include "engine/platform/local_date_time.h"
#include "engine/platform/preferences.h"
#include "engine/scene/template.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"
#include "game/ui/game_ui.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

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
  // The default application identifier of the app config.
  const std::string opened = "No desktop session to open market://details?id=com.brannoc.game";
  game->RateGame(4);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(game->SaveManager->GetRateGame());
  EXPECT_FALSE(Log().Contains(opened));
  game->RateGame(5);
  EXPECT_EQ(Log().Count(opened), 1u);
}

TEST_F(GameTest, TheStorePageIsTheOneOfTheApplicationIdentifierTheAppRunsWith) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  GameOptions options;
  options.application_id = "net.brannoc.storetest";
  RunStartUp(options);
  game = Game::Instance();
  EXPECT_EQ(engine::Application::Identifier(), "net.brannoc.storetest");
  EXPECT_EQ(Game::GameStoreUrl(), "market://details?id=net.brannoc.storetest");
  game->OpenGameStoreUrl();
  EXPECT_EQ(Log().Count("No desktop session to open market://details?id=net.brannoc.storetest"), 1u);
}

TEST_F(GameTest, ThePrivacyPageOpensOnlyASecureAddressAndAnUnsetOneIsLogged) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  StartUp();
  // The loading scene leaves it unset until the publisher's host is known.
  EXPECT_EQ(game->PrivacyPolicyUrl, "");
  game->OpenTermsAndPrivacyUrl();
  EXPECT_TRUE(Log().Contains("[ERROR] No privacy-policy page is set (Game.PrivacyPolicyUrl is \"\", not an https address); nothing is opened"));
  EXPECT_FALSE(Log().Contains("No desktop session to open"));

  game->PrivacyPolicyUrl = "http://policy.brannoc.test/policy.html";
  game->OpenTermsAndPrivacyUrl();
  EXPECT_FALSE(Log().Contains("No desktop session to open http://"));

  game->PrivacyPolicyUrl = "https://policy.brannoc.test/policy.html";
  game->OpenTermsAndPrivacyUrl();
  EXPECT_EQ(Log().Count("No desktop session to open https://policy.brannoc.test/policy.html"), 1u);
}

TEST_F(GameTest, ANewNameIsSavedAndSentAsOnePathSegment) {
  StartUp();
  game->SetNewUserName("Ann/../x?y #1");
  EXPECT_EQ(game->User->Name, "Ann/../x?y #1");
  auto saved = game->SaveManager->LoadUserProfile();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Name, "Ann/../x?y #1");
  EXPECT_TRUE(Log().Contains("GetRequest UserProfile/SetName/Ann%2F..%2Fx%3Fy%20%231")) << testing::PrintToString(LogLines());
}

// The rate-us decision after won levels, with the panel's show routine of the real UI manager. The
// rate-us panel itself comes with the other dialogs; here a stand-in made from the info panel's
// template is added to the general bundle as "ui_RateUsPanel", so that a show is seen as a panel
// opening in the stack.
class RateUsTest : public GameTest {
 protected:
  static constexpr int kThreshold = 3;

  void SetUp() override {
    StartUp();
    Step(2);  // a scene load the start-up asked for is done
    ui = game->UI.Get();
    ASSERT_NE(ui, nullptr);
    AddStandInRateUsPanel();
    auto hud_template = ui->FindTemplate("GameUI");
    ASSERT_TRUE(hud_template);
    engine::Object* hud = engine::Instantiate(*hud_template);
    GameUI* game_ui = hud->GetComponent<GameUI>();
    ASSERT_NE(game_ui, nullptr);
    ui->SetGameSceneUI(game_ui->PanelsContainer.Get());
    ui->OnPanelShownEvent.Add([this](int) { ++shown; });

    clock = std::make_shared<engine::FakeWallClock>(engine::LocalDateTime{2024, 5, 2, 12, 0, 0});
    game->SaveManager->SetClock(clock);
    engine::Preferences::DeleteKey(SaveManager::RATE_GAME_TIME);
    engine::Preferences::DeleteKey(SaveManager::RATE_GAME);
    ASSERT_TRUE(game->ConfigManager->GeneralSettings);
    game->ConfigManager->GeneralSettings->LevelRateUsShowFirstTime = kThreshold;
    UsePacks({10});
  }

  void AddStandInRateUsPanel() {
    auto& bundles = game->AssetsManager->StreamingAssetsHandler->LoadedBundles;
    std::shared_ptr<engine::AssetBundle> general = bundles[AssetsManager::GENERAL_BUNDLE];
    ASSERT_TRUE(general);
    const std::filesystem::path src = folder.Path() / "general";
    for (const std::string& name : general->AssetNames()) {
      std::optional<std::string> bytes = general->LoadBytes(name);
      ASSERT_TRUE(bytes) << name;
      std::filesystem::create_directories((src / name).parent_path());
      std::ofstream(src / name, std::ios::binary) << *bytes;
    }
    std::optional<std::string> info = general->LoadBytes("ui_InfoPanel.json");
    ASSERT_TRUE(info);
    std::ofstream(src / "ui_RateUsPanel.json", std::ios::binary) << *info;
    const std::string file = (folder.Path() / "general.bundle").string();
    auto packed = engine::PackFolder(src.string(), file);
    ASSERT_TRUE(packed.Ok()) << packed.Error();
    std::shared_ptr<engine::AssetBundle> with_panel = engine::AssetBundle::LoadFromFile(file, AssetsManager::GENERAL_BUNDLE);
    ASSERT_TRUE(with_panel);
    bundles.erase(AssetsManager::GENERAL_BUNDLE);
    game->AssetsManager->AddNewBundle(AssetsManager::GENERAL_BUNDLE, with_panel);
  }

  // A level won at the frontier (pack 0, `level`), as the level controller finishes it.
  void WinLevel(int level) {
    SetFrontier(0, level);
    game->SetPlayingPosition(0, level);
    game->CurrentLevelCompleted();
    game->ShowRateUsPanelIfNeed();
  }
  // What the rate-us panel does when it opens: the time of this show is stored.
  void PanelStoresItsTime() { game->SaveManager->SetRateGameTime(); }
  void CloseOpenPanels() {
    AdvanceSeconds(0.4f);  // past the fade-in
    while (ui->IsSomePanelOpened()) {
      ui->CloseTopPanel();
      AdvanceSeconds(0.4f);
    }
  }

  Brannoc::Testing::TempFolder folder;
  UIManager* ui = nullptr;
  std::shared_ptr<engine::FakeWallClock> clock;
  int shown = 0;
};

TEST_F(RateUsTest, WithNoStoredTimeThePanelOpensOneAndNineTenthsSecondsAfterTheFirstWinAtTheThreshold) {
  // Level index 2 is below the threshold before the win; the frontier read after it is 3.
  WinLevel(kThreshold - 1);
  ASSERT_EQ(game->Level(), kThreshold);
  AdvanceSeconds(1.85f);
  EXPECT_EQ(shown, 0) << "the panel opened before its 1.9 s delay";
  AdvanceSeconds(0.1f);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(ui->IsSomePanelOpened());
}

TEST_F(RateUsTest, AfterItOpenedItStaysAwayForTwentyFourHours) {
  WinLevel(kThreshold);
  AdvanceSeconds(2.0f);
  ASSERT_EQ(shown, 1);
  PanelStoresItsTime();
  CloseOpenPanels();

  struct Case {
    const char* name;
    std::chrono::seconds after_show;
    int want_shown;
  } cases[] = {
      {"at once", std::chrono::seconds(0), 1},
      {"one second short of a day", std::chrono::hours(24) - std::chrono::seconds(1), 1},
      {"a day after the show", std::chrono::hours(24), 2},
  };
  const auto shown_at = clock->NowInstant();
  int level = kThreshold + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock->Advance(std::chrono::duration_cast<std::chrono::seconds>(shown_at + c.after_show - clock->NowInstant()));
    WinLevel(level++);
    AdvanceSeconds(2.0f);
    EXPECT_EQ(shown, c.want_shown);
  }
}

TEST_F(RateUsTest, OnceRatedItNeverOpensAgain) {
  game->RateGame(4);
  for (int day = 0; day < 3; ++day) {
    clock->Advance(std::chrono::hours(48));
    WinLevel(kThreshold + day);
    AdvanceSeconds(2.0f);
  }
  EXPECT_EQ(shown, 0);
}

TEST_F(RateUsTest, BelowTheFirstLevelOfTheSettingsItNeverOpens) {
  // Wins that leave the frontier at levels 1 and 2, with no time stored.
  WinLevel(0);
  WinLevel(kThreshold - 2);
  AdvanceSeconds(2.5f);
  EXPECT_EQ(game->Level(), kThreshold - 1);
  EXPECT_EQ(shown, 0);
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
