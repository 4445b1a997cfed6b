// The game-over panel's revive offer with the real level controller of the "Main" scene: it is
// offered only while the level controller's ShowRevive() is true (from the start of a run until
// the crash's ad check says no rewarded ad is ready).
#include <functional>

#include "engine/physics/collider.h"
#include "engine/scene/object.h"
#include "game/core/game.h"
#include "game/course/path_sweep.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/ui/click_to_jump_overlay.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/revive_timer.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

class GameOverReviveTest : public GameFixture {
 protected:
  void SetUp() override {
    StartGame();
    level_ = Game::Instance()->LevelController.Get();
    ASSERT_NE(level_, nullptr);
  }
  HeroMoveHandler* Hero() const { return level_->HeroMoveHandler.Get(); }
  void StartRun() {
    UIManager* ui = Game::Instance()->UI.Get();
    ASSERT_TRUE(StepUntil([&] {
      LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
      auto* overlay = level_->GameUI->ClickToStartOverlay.Get();
      return (!loader || !loader->GetObject().ActiveInHierarchy()) && overlay->GetObject().ActiveInHierarchy() &&
             overlay->OverlayButton->IsInteractable();
    }, 600));
    TapCentre();
    ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::GAME; }, 3));
    // The hint that comes up with the run takes the next tap.
    ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps(); }, 600));
    ClickToJumpOverlay* hint = level_->GameUI->ClickToJumpOverlay.Get();
    ASSERT_TRUE(StepUntil([hint] { return hint->GetObject().ActiveInHierarchy() && hint->PanelCG->Alpha() >= 1; }, 60));
    TapCentre();
    ASSERT_TRUE(StepUntil([hint] { return !hint->GetObject().ActiveInHierarchy(); }, 60));
  }
  // A game-over panel opened by the UI manager with a revive action, as the crash opens it.
  GameOverPanel* OpenPanelWithRevive() {
    UIManager* ui = Game::Instance()->UI.Get();
    level_->StartRoutine(ui->ShowGameOverPanel(0.5f, [] {}, [this] { ++revive_clicks_; }, 0));
    Step();
    return engine::FindObjectOfType<GameOverPanel>();
  }
  static bool Offered(GameOverPanel* panel) {
    ReviveTimer* timer = panel->ReviveTimer.Get();
    return timer && timer->GetObject().ActiveInHierarchy() && timer->IsCounting();
  }

  LevelController* level_ = nullptr;
  int revive_clicks_ = 0;
};

TEST_F(GameOverReviveTest, ReviveIsOfferedOnlyWhileTheLevelControllerShowsIt) {
  ASSERT_NO_FATAL_FAILURE(StartRun());
  ASSERT_TRUE(level_->ShowRevive());
  GameOverPanel* panel = OpenPanelWithRevive();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(GameOverPanel::LevelAllowsRevive());
  EXPECT_TRUE(Offered(panel));
  engine::DestroyImmediate(&panel->GetObject());

  // The crash: with no ad system no rewarded ad is ready, so the level controller stops showing
  // the revive and the game-over panel it opens offers none.
  ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps() && !HeroPathClear(); }, 1200));
  TapCentre();
  ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::GAME_OVER; }, 120));
  ASSERT_TRUE(StepUntil([] { return engine::FindObjectOfType<GameOverPanel>() != nullptr; }, 600));
  EXPECT_FALSE(level_->ShowRevive());
  EXPECT_FALSE(GameOverPanel::LevelAllowsRevive());
  EXPECT_FALSE(Offered(engine::FindObjectOfType<GameOverPanel>()));
  engine::DestroyImmediate(&engine::FindObjectOfType<GameOverPanel>()->GetObject());

  // Asked again with a revive action while ShowRevive() is false: still no offer.
  panel = OpenPanelWithRevive();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(Offered(panel));
  EXPECT_EQ(revive_clicks_, 0);
}

}  // namespace
}  // namespace Brannoc
