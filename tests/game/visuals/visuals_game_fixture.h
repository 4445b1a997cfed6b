// The visuals tests' fixture on the whole game headless: a run started as a player starts it (the
// start overlay, then the tap-to-jump hint), and clear dashes given as a careful player gives them.
#pragma once

#include "engine/physics/collider.h"
#include "game/core/game.h"
#include "game/course/path_sweep.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/ui/click_to_jump_overlay.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc::Testing {

class VisualsGameTest : public GameFixture {
 protected:
  void StartLevel() {
    StartGame();
    level_ = Game::Instance()->LevelController.Get();
    ASSERT_NE(level_, nullptr);
  }
  HeroMoveHandler* Hero() const { return level_->HeroMoveHandler.Get(); }
  // From the start screen to a run whose first dash may be given.
  void BeginRun() {
    ASSERT_TRUE(StepUntil([this] {
      UIManager* ui = Game::Instance()->UI.Get();
      LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
      auto* overlay = level_->GameUI->ClickToStartOverlay.Get();
      return (!loader || !loader->GetObject().ActiveInHierarchy()) && overlay->GetObject().ActiveInHierarchy() &&
             overlay->OverlayButton->IsInteractable();
    }, 600));
    TapCentre();
    ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::GAME; }, 3));
    ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps(); }, 600)) << "input stayed blocked after the start";
    ClickToJumpOverlay* hint = level_->GameUI->ClickToJumpOverlay.Get();
    ASSERT_TRUE(StepUntil([hint] { return hint->GetObject().ActiveInHierarchy() && hint->PanelCG->Alpha() >= 1; }, 60));
    TapCentre();  // the hint takes this tap
    Step();
    ASSERT_TRUE(StepUntil([hint] { return !hint->GetObject().ActiveInHierarchy(); }, 60));
  }
  // Waits for a clear way, dashes and lands; false when the way never cleared or no dash started.
  bool ClearDash() {
    if (!StepUntil([this] { return HeroTakesTaps() && HeroPathClear(); }, 1200)) return false;
    TapCentre();
    Step();
    if (!Hero()->IsMoving) return false;
    return StepUntil([this] { return !Hero()->IsMoving; }, 2000);
  }

  LevelController* level_ = nullptr;
};

}  // namespace Brannoc::Testing
