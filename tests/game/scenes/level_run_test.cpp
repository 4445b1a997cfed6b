// The whole game on the real engine, headless: "Loading" into "Main", driven by taps at the
// screen's centre as a player gives them. The level controller's state table, a clear tap against
// a blocked one, points and the fever multiplier, the smash, and the progression across the last
// level of the pack into random levels, kept across a restart of the app.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/time/time.h"
#include "game/content/config_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/course/obstacles_controller.h"
#include "game/course/path_sweep.h"
#include "game/course/the_object_pool.h"
#include "game/scenes/main_scene.h"
#include "game/level/fever.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/ui/added_ui.h"
#include "game/ui/click_to_jump_overlay.h"
#include "game/ui/finish_panel.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

using States = std::vector<GameState>;

class LevelRunTest : public GameFixture {
 protected:
  void Start() {
    StartGame();
    level_ = Game::Instance()->LevelController.Get();
    ASSERT_NE(level_, nullptr);
    level_->OnGameStateChange.Add([this](GameState s) { seen_.push_back(s); });
    Game::Instance()->PointsChangedEvent.Add([this](int total) { totals_.push_back(total); });
  }
  HeroMoveHandler* Hero() const { return level_->HeroMoveHandler.Get(); }
  ObstaclesController* Course() const { return level_->ObstaclesController.Get(); }
  Fever* Gauge() const { return level_->Fever.Get(); }

  // From the start screen to a run whose first dash may be given (the hint tapped away).
  void BeginRun() {
    ASSERT_EQ(level_->CurrentGameState, GameState::START);
    ASSERT_NO_FATAL_FAILURE(BeginRunFromOverlay());
  }
  // The same from the start overlay of any level (the first or the next one).
  void BeginRunFromOverlay() {
    ASSERT_NO_FATAL_FAILURE(TapStartOverlay());
    ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps(); }, 600)) << "input stayed blocked after the start";
    ClickToJumpOverlay* hint = level_->GameUI->ClickToJumpOverlay.Get();
    ASSERT_TRUE(StepUntil([hint] { return hint->GetObject().ActiveInHierarchy() && hint->PanelCG->Alpha() >= 1; }, 60));
    TapCentre();  // the hint takes this tap; the hero does not move
    Step();
    EXPECT_FALSE(Hero()->IsMoving);
    ASSERT_TRUE(StepUntil([hint] { return !hint->GetObject().ActiveInHierarchy(); }, 60));
  }
  // The start overlay takes a tap once the loading cover has gone: the run starts as the finger
  // lifts (a click).
  void TapStartOverlay() {
    ASSERT_TRUE(StepUntil([this] { return StartOverlayUp(); }, 600));
    TapCentre();
    ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::GAME; }, 3));
  }
  bool StartOverlayUp() const {
    UIManager* ui = Game::Instance()->UI.Get();
    LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
    auto* overlay = level_->GameUI->ClickToStartOverlay.Get();
    return (!loader || !loader->GetObject().ActiveInHierarchy()) && overlay->GetObject().ActiveInHierarchy() &&
           overlay->OverlayButton->IsInteractable();
  }
  // Waits for the way to be clear (or blocked), then taps; true when a dash started in that frame.
  bool DashWhen(bool clear) {
    if (!StepUntil([this, clear] { return HeroTakesTaps() && HeroPathClear() == clear; }, 1200)) return false;
    TapCentre();
    Step();
    return Hero()->IsMoving;
  }
  void Land() {
    ASSERT_TRUE(StepUntil([this] { return !Hero()->IsMoving; }, 2000));
  }
  // Clear dashes to the end of the level.
  void FinishLevel() {
    while (level_->CurrentGameState == GameState::GAME) {
      ASSERT_TRUE(DashWhen(true));
      Land();
    }
    ASSERT_EQ(level_->CurrentGameState, GameState::FINISH);
  }
  template <class Panel>
  void TapPanel() {
    ASSERT_TRUE(StepUntil([] {
      Panel* p = engine::FindObjectOfType<Panel>();
      return p && p->CGroup->Alpha() >= 1;
    }, 600));
    TapCentre();
  }

  LevelController* level_ = nullptr;
  States seen_;
  std::vector<int> totals_;
};

TEST_F(LevelRunTest, TheStartScreenLeadsIntoARunAndACrashThroughTheGameOverPanelIntoARestart) {
  Start();
  EXPECT_EQ(level_->CurrentGameState, GameState::START);
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  EXPECT_EQ(seen_, (States{GameState::GAME}));
  EXPECT_TRUE(level_->ShowRevive());

  ASSERT_TRUE(DashWhen(false));
  ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::GAME_OVER; }, 120));
  EXPECT_EQ(Game::Instance()->CurrentPoints(), 0);
  // No ad service: the revive check answers "not ready", so the panel offers none.
  ASSERT_NO_FATAL_FAILURE(TapPanel<GameOverPanel>());
  EXPECT_FALSE(level_->ShowRevive());
  ASSERT_TRUE(StepUntil([this] { return seen_.size() >= 4; }, 600));
  // The restart enters GAME from inside its own entry: listeners hear GAME before RESTART.
  EXPECT_EQ(seen_, (States{GameState::GAME, GameState::GAME_OVER, GameState::GAME, GameState::RESTART}));
  EXPECT_EQ(level_->CurrentGameState, GameState::GAME);
  EXPECT_EQ(Course()->CurrentObstacleIndex, 0);
  EXPECT_TRUE(level_->ShowRevive());
  EXPECT_NEAR(Hero()->GetTransform().Position().z, 0, 1e-3);
  ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps(); }, 600)) << "a restarted run takes taps again";
}

TEST_F(LevelRunTest, AClearTapPassesTheObstacleAndABlockedOneCrashes) {
  Start();
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(DashWhen(true));
    Land();
    EXPECT_EQ(level_->CurrentGameState, GameState::GAME);
    EXPECT_EQ(level_->NumObstaclesFinished, i + 1);
    EXPECT_NEAR(Hero()->GetTransform().Position().z, 28.0f * float(i + 1), 1e-3);
  }
  // Fever is not full after two dashes (a third would fill it and turn the crash into a smash).
  ASSERT_FALSE(Gauge()->IsFull());
  ASSERT_TRUE(DashWhen(false));
  ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::GAME_OVER; }, 120));
  EXPECT_EQ(level_->NumObstaclesFinished, 2);
  EXPECT_EQ(level_->LastScore, 1 + 2);
}

TEST_F(LevelRunTest, ATapDeliveredInAFrameStartsTheDashInThatFrame) {
  Start();
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps() && HeroPathClear(); }, 1200));
  const float z = Hero()->GetTransform().Position().z;
  const int64_t frame = Frame();
  TapCentre();
  Step();
  EXPECT_EQ(Frame(), frame + 1);
  EXPECT_TRUE(Hero()->IsMoving);
  EXPECT_GT(Hero()->GetTransform().Position().z, z);
}

TEST_F(LevelRunTest, EachObstacleIsWorthOneMoreThanTheLastAndFeverMultipliesIt) {
  Start();
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  int expected_total = 0;
  int fever_landings = 0;
  bool slow_motion_seen = false;
  // The pop-up shows the multiplier exactly when the landing was counted with a full gauge.
  engine::Object* fever_part = level_->AddedUI->FeverPart.Get();
  ASSERT_NE(fever_part, nullptr);
  for (int worth = 1; level_->CurrentGameState == GameState::GAME; ++worth) {
    ASSERT_EQ(level_->NumPointsAddNextTime, worth);  // the first level of the game: 1, 2, 3, ...
    ASSERT_TRUE(DashWhen(true));
    while (Hero()->IsMoving) {
      slow_motion_seen = slow_motion_seen || engine::Time::TimeScale() < 1;
      Step();
    }
    const bool full = fever_part->ActiveSelf();
    expected_total += full ? int(std::trunc(Gauge()->PointsCoef() * float(worth))) : worth;
    fever_landings += full ? 1 : 0;
    ASSERT_FALSE(totals_.empty());
    EXPECT_EQ(totals_.back(), expected_total) << "after the obstacle worth " << worth;
  }
  EXPECT_GT(fever_landings, 0) << "three dashes in quick succession fill the gauge";
  EXPECT_TRUE(slow_motion_seen) << "fever dashes run in slow motion";
  EXPECT_EQ(level_->CurrentGameState, GameState::FINISH);
  EXPECT_EQ(Game::Instance()->CurrentPoints(), expected_total);
}

TEST_F(LevelRunTest, WithAFullGaugeABlockedDashSmashesTheObstacleAndTheRunGoesOn) {
  Start();
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  while (!Gauge()->IsFull()) {
    ASSERT_TRUE(DashWhen(true));
    Land();
    ASSERT_EQ(level_->CurrentGameState, GameState::GAME);
  }
  const int passed = level_->NumObstaclesFinished;
  ASSERT_LT(passed, Course()->NumObstaclesInLevel()) << "the level ended before the gauge filled";
  engine::Ref<Obstacle> smashed = Course()->GetCurrentObstacle();
  ASSERT_TRUE(smashed);
  ASSERT_TRUE(DashWhen(false));
  Land();
  // The run goes on (into the finish when the smashed obstacle was the last one).
  EXPECT_NE(level_->CurrentGameState, GameState::GAME_OVER);
  ASSERT_TRUE(smashed);
  EXPECT_TRUE(smashed->IsCollidedByFever());
  EXPECT_TRUE(smashed->IsCantMoveForever);
  EXPECT_FALSE(Gauge()->IsFull());
  EXPECT_EQ(level_->NumObstaclesFinished, passed + 1);
}

TEST_F(LevelRunTest, TheLastLevelOfTheLastPackLeadsToRandomLevelsAlsoAfterARestartOfTheApp) {
  Start();
  Game* game = Game::Instance();
  // The player stands at the last level of the last pack (the pack browser's way there).
  const int packs = int(game->ConfigManager->AllLevelPacks.size());
  const auto& last_pack = game->ConfigManager->AllLevelPacks.back();
  const int last_level = last_pack->Levels->Count() - 1;
  game->User->CurrentPack = packs - 1;
  game->User->CurrentLevel = last_level;
  game->SetPlayingPosition(packs - 1, last_level);
  level_->SetLevelToPlay(packs - 1, last_level);
  level_->PackChangedManually();
  ASSERT_FALSE(level_->IsPlayingRandom);
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  EXPECT_EQ(Course()->NumObstaclesInLevel(), (*last_pack->Levels)[last_level]->ObstacleList->Count());
  ASSERT_NO_FATAL_FAILURE(FinishLevel());
  const int points = game->CurrentPoints();
  EXPECT_EQ(game->User->CurrentPack, packs);
  EXPECT_EQ(game->User->CurrentLevel, 0);
  EXPECT_EQ(game->CurrentLevelPackPlaying(), packs);

  ASSERT_NO_FATAL_FAILURE(TapPanel<FinishPanel>());
  ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::NEXT; }, 600));
  EXPECT_TRUE(level_->IsPlayingRandom);
  EXPECT_EQ(level_->CurrentPack->Num, -1);
  EXPECT_TRUE(Log().Contains("Starting random level"));
  ASSERT_NO_FATAL_FAILURE(TapStartOverlay());
  ASSERT_TRUE(StepUntil([this] { return !Course()->IsLoading(); }, 600));
  // 10 obstacles, and one more for every 10 passed since the points were last reset.
  EXPECT_EQ(Course()->NumObstaclesInLevel(), 10 + game->CurrentStreak() / 10);
  EXPECT_EQ(game->CurrentPoints(), points);

  RestartApp();
  level_ = Game::Instance()->LevelController.Get();
  ASSERT_NE(level_, nullptr);
  EXPECT_EQ(Game::Instance()->User->CurrentPack, packs);
  EXPECT_EQ(Game::Instance()->User->LevelTotal, 1);
  EXPECT_TRUE(level_->IsPlayingRandom);
  EXPECT_EQ(Game::Instance()->CurrentPoints(), points);
}

TEST_F(LevelRunTest, AWonLevelLeadsThroughTheFinishPanelToTheNextLevelOfThePack) {
  Start();
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_NO_FATAL_FAILURE(FinishLevel());
  Game* game = Game::Instance();
  EXPECT_EQ(game->User->LevelTotal, 1);
  EXPECT_EQ(game->CurrentLevelPlaying(), 1);
  ASSERT_NO_FATAL_FAILURE(TapPanel<FinishPanel>());
  ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::NEXT; }, 600));
  EXPECT_EQ(seen_, (States{GameState::GAME, GameState::FINISH, GameState::NEXT}));
  EXPECT_FALSE(level_->IsPlayingRandom);
  // The second level: its first obstacle is worth one more than the number of levels before it.
  EXPECT_EQ(level_->NumPointsAddNextTime, 2);
  ASSERT_NO_FATAL_FAILURE(TapStartOverlay());
  ASSERT_TRUE(StepUntil([this] { return !Course()->IsLoading(); }, 600));
  EXPECT_EQ(Course()->NumObstaclesInLevel(),
            (*Game::Instance()->ConfigManager->AllLevelPacks[0]->Levels)[1]->ObstacleList->Count());
}

// The check-point markers' pool keeps its size however many levels are played, although each
// level's start marker stays out (more levels than the pool has copies).
TEST_F(LevelRunTest, PlayingLevelsOneAfterAnotherDoesNotGrowTheCheckPointPool) {
  Start();
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  for (int played = 1; played <= MainScene::kPoolSize + 1; ++played) {
    ASSERT_NO_FATAL_FAILURE(FinishLevel()) << "level " << played;
    ASSERT_NO_FATAL_FAILURE(TapPanel<FinishPanel>());
    ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::NEXT; }, 600));
    ASSERT_NO_FATAL_FAILURE(BeginRunFromOverlay());
    ASSERT_TRUE(StepUntil([this] { return !Course()->IsLoading(); }, 600));
    const GOPool& markers = TheObjectPool::Instance()->PoolDict.at(Constants::VFXUIDs::CheckPoint);
    EXPECT_EQ(markers.ObjectsInUse.size(), size_t(MainScene::kPoolSize)) << "after level " << played;
    size_t in_use = 0;
    for (const auto& copy : markers.ObjectsInUse) in_use += copy ? 1 : 0;
    EXPECT_EQ(in_use + markers.AvailableObjects.size(), size_t(MainScene::kPoolSize)) << "after level " << played;
  }
  EXPECT_FALSE(Log().ContainsSubstring("RemoveObjectFromUse"));
}

// A level record longer than the course builds (it cuts at 1000 obstacles): the hero's finish,
// and with it the progress, is where the built course ends.
TEST_F(LevelRunTest, TheHerosFinishIsTheEndOfTheBuiltCourseNotOfTheRecord) {
  Start();
  auto level = std::make_shared<BrannocTypeDefs::Settings::LevelInfo>(*level_->CurrentInfo);
  level->ObstacleList = std::make_shared<CommonTypes::RecordList<BrannocTypeDefs::Settings::ObstacleInfo>>();
  const auto& record = *level_->CurrentInfo->ObstacleList;
  ASSERT_GT(record.Count(), 0);
  for (int i = 0; i < 1200; ++i) level->ObstacleList->Add(record[i % record.Count()]);
  level_->CurrentInfo = level;
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  EXPECT_EQ(Course()->NumObstaclesInLevel(), 1000);
  EXPECT_FLOAT_EQ(Hero()->FinishPosZ, float(level_->DistBetweenObstacles) * 1000.0f);
  EXPECT_TRUE(Log().ContainsSubstring(" has 1200 obstacles; only the first 1000 are built"));
}

}  // namespace
}  // namespace Brannoc
