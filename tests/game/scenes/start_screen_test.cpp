// The start screen right after the start-up: it takes taps as soon as the loading cover begins to
// fade off it. A tap then starts the level while the cover still fades; a cover shown again holds
// taps back, also when it is shown while the start-up's fade still runs (that fade, ending
// meanwhile, leaves it up).
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

class StartScreenTest : public GameFixture {
 protected:
  LevelController* Level() const { return Game::Exist() ? Game::Instance()->LevelController.Get() : nullptr; }
  LoaderBetween* Cover() const {
    UIManager* ui = Game::Exist() ? Game::Instance()->UI.Get() : nullptr;
    return ui ? ui->LoaderBetween.Get() : nullptr;
  }
  bool CoverUp() const {
    LoaderBetween* cover = Cover();
    return cover && cover->GetObject().ActiveInHierarchy();
  }
  float CoverAlpha() const { return Cover() && Cover()->LoaderBcgrImage ? Cover()->LoaderBcgrImage->Alpha() : -1; }
  // What --exit-when-playable waits for: "Main" on its start state, and a tap on the start
  // overlay reaches its button.
  bool StartScreenTakesTap() const {
    LevelController* level = Level();
    if (ActiveSceneName() != Constants::Scenes::MainScene || !level || level->CurrentGameState != GameState::START || !level->GameUI)
      return false;
    ClickToStartOverlay* overlay = level->GameUI->ClickToStartOverlay.Get();
    return overlay && overlay->TakesTap();
  }
  // From the app's start to the first frame in which the start screen takes a tap; the frames
  // "Main" had run by then.
  int ReachTheStartScreen() {
    StartApp();
    int64_t main_from = -1;
    const bool reached = StepUntil(
        [&] {
          AcceptTermsIfAsked();
          if (main_from < 0 && ActiveSceneName() == Constants::Scenes::MainScene) main_from = Frame();
          return StartScreenTakesTap();
        },
        900);
    EXPECT_TRUE(reached) << "the start screen never took a tap; scene \"" << ActiveSceneName() << "\"";
    return reached ? int(Frame() - main_from) : -1;
  }
  void TapOn(const engine::Button& button) {
    const engine::Rect r = button.GetObject().GetComponent<engine::RectTransform>()->ScreenRect();
    Tap(r.x + r.width / 2, r.y + r.height / 2);
  }
};

TEST_F(StartScreenTest, ATapAsSoonAsTheStartScreenTakesOneStartsTheLevelWhileTheCoverStillFades) {
  const int frames_of_main = ReachTheStartScreen();
  ASSERT_GE(frames_of_main, 0);
  // At once: the first frames of "Main", the cover just beginning to fade.
  EXPECT_LE(frames_of_main, 2);
  ASSERT_TRUE(CoverUp());
  EXPECT_GT(CoverAlpha(), 0.8f);

  TapCentre();
  ASSERT_TRUE(StepUntil([this] { return Level()->CurrentGameState == GameState::GAME; }, 3)) << "the tap did not start the level";
  EXPECT_TRUE(CoverUp()) << "the cover was to be still fading";
  // The fade goes on to its end; the cover goes and the run goes on.
  ASSERT_TRUE(StepUntil([this] { return !CoverUp(); }, 40));
  EXPECT_EQ(Level()->CurrentGameState, GameState::GAME);
  EXPECT_EQ(CoverAlpha(), 0);
  // A cover shown again holds taps back once more: the start screen after the way back.
  ASSERT_TRUE(StepUntil([this] { return !Level()->HeroMoveHandler->IsBlockInput(); }, 600));
  TapOn(*Level()->GameUI->BackButton.Get());
  ASSERT_TRUE(StepUntil([this] { return CoverUp() && CoverAlpha() == 1; }, 60));
  ASSERT_TRUE(StepUntil([this] { return Level()->CurrentGameState == GameState::START_BACK; }, 60));
  EXPECT_FALSE(Level()->GameUI->ClickToStartOverlay->TakesTap()) << "the opaque cover let a tap through";
}

// The level controller shows the cover again for a restart, the next level or the way back; the
// player cannot reach one of those before the start-up's fade is over (the run takes no back tap
// until the hero has landed), but a cover shown meanwhile must stay up and hold taps back.
TEST_F(StartScreenTest, ACoverShownAgainWhileTheStartUpFadeRunsStaysUpAndHoldsTapsBack) {
  ASSERT_GE(ReachTheStartScreen(), 0);
  LoaderBetween* cover = Cover();
  ASSERT_NE(cover, nullptr);
  Step(10);
  ASSERT_TRUE(CoverUp());
  ASSERT_LT(CoverAlpha(), 1);
  cover->StartRoutine(cover->Show());
  // Past the end of the start-up's fade and of the show: the cover stays, opaque, and the start
  // screen behind it takes no tap.
  bool dropped = false;
  for (int i = 0; i < 45; ++i) {
    Step();
    dropped = dropped || !CoverUp();
  }
  EXPECT_FALSE(dropped) << "the start-up's fade took the cover away while it was shown again";
  EXPECT_EQ(CoverAlpha(), 1);
  EXPECT_FALSE(StartScreenTakesTap()) << "the opaque cover let a tap through";
  // A later hide takes it away for good.
  cover->StartRoutine(cover->Hide());
  ASSERT_TRUE(StepUntil([this] { return !CoverUp(); }, 40));
  EXPECT_TRUE(StartScreenTakesTap());
}

}  // namespace
}  // namespace Brannoc
