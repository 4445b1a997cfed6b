// The sounds of a run as a player makes it, on the real game headless: the taps that start a run,
// a clear dash and its landing, and a tap into a blocked path with the crash that follows. What
// plays is read from the null audio back end's records, in order.
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/physics/collider.h"
#include "game/core/game.h"
#include "game/course/path_sweep.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

class SoundCallsTest : public GameFixture {
 protected:
  void SetUp() override {
    StartGame();
    level_ = Game::Instance()->LevelController.Get();
    ASSERT_TRUE(level_);
  }
  HeroMoveHandler* Hero() const { return level_->HeroMoveHandler.Get(); }
  bool StartOverlayUp() const {
    UIManager* ui = Game::Instance()->UI.Get();
    LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
    auto* overlay = level_->GameUI->ClickToStartOverlay.Get();
    return (!loader || !loader->GetObject().ActiveInHierarchy()) && overlay->GetObject().ActiveInHierarchy() &&
           overlay->OverlayButton->IsInteractable();
  }
  // The effects played since the last call, by the kind's array ("Dash_2" -> "Dash").
  std::vector<std::string> Heard() {
    std::vector<std::string> out;
    engine::AudioSystem& audio = *engine::AudioSystem::Get();
    for (const engine::PlayRecord& r : audio.Played())
      if (r.OneShot) out.push_back(r.Clip.substr(0, r.Clip.rfind('_')));
    audio.ClearPlayed();
    return out;
  }
  // Waits until the hero may dash and the path is clear (or blocked), then taps.
  void TapWhen(bool clear) {
    ASSERT_TRUE(StepUntil([&] { return HeroTakesTaps() && HeroPathClear() == clear; }, 1200));
    TapCentre();
    Step();
    ASSERT_TRUE(Hero()->IsMoving);
  }

  LevelController* level_ = nullptr;
};

TEST_F(SoundCallsTest, TheStartADashAndItsLandingAndACrashSoundInOrder) {
  ASSERT_TRUE(StepUntil([this] { return StartOverlayUp(); }, 600));
  Heard();
  TapCentre();
  ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::GAME; }, 3));
  ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps(); }, 600));
  // The start overlay starts the run (the hero's take-off), then clicks.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"JumpStart", "SUIClick"}));
  // The tap-to-jump hint takes the first tap and clicks.
  ASSERT_TRUE(StepUntil([this] { return level_->GameUI->ClickToJumpOverlay->GetObject().ActiveInHierarchy(); }, 60));
  Step(15);
  TapCentre();
  Step(15);
  EXPECT_EQ(Heard(), std::vector<std::string>{"SUIClick"});

  // A clear dash whooshes as it starts and chimes as it lands.
  ASSERT_NO_FATAL_FAILURE(TapWhen(true));
  EXPECT_EQ(Heard(), std::vector<std::string>{"Dash"});
  ASSERT_TRUE(StepUntil([this] { return !Hero()->IsMoving; }, 600));
  EXPECT_EQ(Heard(), std::vector<std::string>{"CheckPoint"});

  // A dash into a blocked path: the body thrown (the game-over state's entry) and the hit in the
  // same frame, and later the smack on the screen.
  ASSERT_NO_FATAL_FAILURE(TapWhen(false));
  ASSERT_TRUE(StepUntil([this] { return level_->CurrentGameState == GameState::GAME_OVER; }, 120));
  std::vector<std::string> crash = Heard();
  ASSERT_TRUE(StepUntil([&] {
    for (const std::string& s : Heard()) crash.push_back(s);
    return !crash.empty() && crash.back() == "HitScreen";
  }, 600));
  EXPECT_EQ(crash, (std::vector<std::string>{"Dash", "FlyBack", "HitObstacle", "HitScreen"}));
}

TEST_F(SoundCallsTest, AStackedPanelSoundsItsAppearSound) {
  UIManager* ui = Game::Instance()->UI.Get();
  ASSERT_TRUE(ui);
  Heard();
  ui->ShowInfoPanel("Hello");
  Step();
  EXPECT_EQ(Heard(), std::vector<std::string>{"ShowUI"});
}

}  // namespace
}  // namespace Brannoc
