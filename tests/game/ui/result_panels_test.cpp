// The game-over panel (progress, the tap to go on, the revive offer and its countdown) and the
// level-complete panel, made from the general bundle by the UI manager's delayed routines.
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "engine/ui/canvas_group.h"
#include "game/services/ads_manager.h"
#include "game/ui/finish_panel.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/revive_timer.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

class ResultPanelsTest : public UiTest {
 protected:
  void SetUp() override {
    hud_ = MakeHud();
    ASSERT_NE(hud_, nullptr);
  }
  GameOverPanel* OpenGameOver(float progress, bool with_revive) {
    std::function<void()> revive;
    if (with_revive) revive = [this] { ++revives_; };
    game_->StartRoutine(ui_->ShowGameOverPanel(progress, [this] { ++restarts_; }, revive, 0));
    Step();
    return engine::FindObjectOfType<GameOverPanel>();
  }
  FinishPanel* OpenFinish() {
    game_->StartRoutine(ui_->ShowFinishPanelWithDelay([this] { ++nexts_; }, 0));
    Step();
    return engine::FindObjectOfType<FinishPanel>();
  }

  GameUI* hud_ = nullptr;
  int restarts_ = 0, revives_ = 0, nexts_ = 0;
};

TEST_F(ResultPanelsTest, TheGameOverPanelShowsHowFarTheRunGot) {
  struct Case {
    float progress;
    const char* text;
  };
  for (const Case& c : {Case{0.999f, "Completed 99%"}, Case{-0.25f, "Completed 0%"}, Case{0.42f, "Completed 42%"},
                        Case{1.0f, "Completed 100%"}, Case{0.0f, "Completed 0%"}}) {
    GameOverPanel* panel = OpenGameOver(c.progress, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TextOf(panel->CompletedAtText.Get()), c.text) << "progress " << c.progress;
    engine::DestroyImmediate(&panel->GetObject());
  }
}

TEST_F(ResultPanelsTest, ATapOnTheGameOverPanelGoesOnOnceAndThePanelFadesAway) {
  GameOverPanel* panel = OpenGameOver(0.3f, false);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetObject().GetTransform().Parent(), hud_->PanelsContainer.Get());
  engine::CanvasGroup* group = panel->CGroup.Get();
  Seconds(panel->FadeTime + 0.05f);
  EXPECT_EQ(group->Alpha(), 1);
  for (int i = 0; i < 5; ++i) Tap({270, 480});
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(revives_, 0);
  Seconds(panel->FadeTime + 0.05f);
  EXPECT_EQ(engine::FindObjectOfType<GameOverPanel>(), nullptr);
  EXPECT_EQ(restarts_, 1);
}

// Without a level controller allowing it (none in this scene) there is no revive offer, even
// with a revive action: the panel only offers the tap to go on.
TEST_F(ResultPanelsTest, NoReviveIsOfferedUnlessTheLevelControllerAllowsOne) {
  GameOverPanel* panel = OpenGameOver(0.5f, true);
  ASSERT_NE(panel, nullptr);
  ReviveTimer* timer = panel->ReviveTimer.Get();
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(GameOverPanel::LevelAllowsRevive());
  EXPECT_FALSE(timer->GetObject().ActiveSelf());
  EXPECT_FALSE(timer->IsCounting());
  // With no ad system the ads manager has no rewarded ad ready, so the level controller's check
  // turns the offer off as well.
  ASSERT_NE(game_->AdsManager.Get(), nullptr);
  EXPECT_FALSE(game_->AdsManager->AdIsReady(AdsManager::REWARDED, AdsManager::REVIVE, true));
  Seconds(0.35f);
  Tap({270, 480});
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(revives_, 0);
}

class ReviveCountdownTest : public ResultPanelsTest {
 protected:
  void SetUp() override {
    ResultPanelsTest::SetUp();
    panel_ = OpenGameOver(0.5f, false);
    ASSERT_NE(panel_, nullptr);
    timer_ = panel_->ReviveTimer.Get();
    ASSERT_NE(timer_, nullptr);
    // The offer as the panel starts it when the level controller allows a revive.
    timer_->StartTimer([this] { ++revives_; }, [this] { panel_->Hide(); });
    start_ = engine::Time::TimeSinceLevelLoad();
  }
  std::string Shown() const { return TextOf(timer_->TimerText.Get()); }
  GameOverPanel* panel_ = nullptr;
  ReviveTimer* timer_ = nullptr;
  float start_ = 0;
};

TEST_F(ReviveCountdownTest, CountsFiveFourThreeBySecondsThenTwoAndOneLonger) {
  EXPECT_TRUE(timer_->GetObject().ActiveSelf());
  // What the number shows from each moment on, in seconds after the start.
  struct Step {
    float at;
    const char* number;
  };
  const std::vector<Step> steps = {{0, "5"}, {1.0f, "4"}, {2.0f, "3"}, {3.0f, "2"}, {4.2f, "1"}, {5.64f, "0"}};
  for (size_t i = 0; i < steps.size(); ++i) {
    // Just before the next change the number is still this one; just after, the next.
    const float until = i + 1 < steps.size() ? steps[i + 1].at : steps[i].at + 0.3f;
    ASSERT_TRUE(run_.StepUntil([&] { return engine::Time::TimeSinceLevelLoad() - start_ >= until - 0.03f; }, 1000));
    EXPECT_EQ(Shown(), steps[i].number) << "at " << engine::Time::TimeSinceLevelLoad() - start_ << " s";
    if (i + 1 < steps.size()) {
      Seconds(0.05f);
      EXPECT_EQ(Shown(), steps[i + 1].number) << "at " << engine::Time::TimeSinceLevelLoad() - start_ << " s";
    }
  }
  // At 0 the offer closes: it shrinks and fades over 0.5 s, then takes no input; the panel stays.
  EXPECT_FALSE(timer_->IsCounting());
  Seconds(0.55f);
  EXPECT_EQ(timer_->CanvasGroup->Alpha(), 0);
  EXPECT_NEAR(timer_->GetTransform().LocalScale().x, 0, 1e-4f);
  EXPECT_FALSE(timer_->CanvasGroup->Interactable());
  EXPECT_NE(engine::FindObjectOfType<GameOverPanel>(), nullptr);
  EXPECT_EQ(revives_, 0);
  Tap({270, 480});
  EXPECT_EQ(restarts_, 1);
}

TEST_F(ReviveCountdownTest, TheReviveButtonAsksForTheAdOnceAndHidesThePanelWithoutGoingOn) {
  Seconds(0.4f);
  const engine::Vector2 yes = CentreOf(*timer_->YesButton.Get());
  for (int i = 0; i < 5; ++i) Tap(yes);
  EXPECT_EQ(revives_, 1);
  EXPECT_EQ(restarts_, 0) << "the revive button also restarted the level";
  EXPECT_FALSE(timer_->IsCounting());
  Seconds(0.5f);
  EXPECT_EQ(engine::FindObjectOfType<GameOverPanel>(), nullptr);
  EXPECT_EQ(revives_, 1);
  EXPECT_EQ(restarts_, 0);
}

TEST_F(ReviveCountdownTest, ATapOnTheOverlayDuringTheOfferGoesOnAndTheOfferTakesNoMoreTaps) {
  Seconds(0.4f);
  const engine::Vector2 yes = CentreOf(*timer_->YesButton.Get());
  Tap({270, 150});  // the overlay, below the offer
  EXPECT_EQ(restarts_, 1);
  Tap(yes);
  EXPECT_EQ(revives_, 0) << "a revive was asked for after the restart";
}

TEST_F(ResultPanelsTest, TheLevelCompletePanelNamesTheLevelAndGoesOnAtTheFirstTap) {
  game_->User->LevelTotal = 3;
  FinishPanel* panel = OpenFinish();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(TextOf(panel->LevelCompleteText.Get()), "Level 3 complete!");
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  Seconds(panel->FadeTime + 0.05f);
  EXPECT_EQ(panel->CGroup->Alpha(), 1);
  Tap({270, 480});
  EXPECT_EQ(nexts_, 1);  // at once, while the panel still fades out
  EXPECT_NE(engine::FindObjectOfType<FinishPanel>(), nullptr);
  for (int i = 0; i < 4; ++i) Tap({270, 480});
  EXPECT_EQ(nexts_, 1);
  Seconds(panel->FadeTime);
  EXPECT_EQ(engine::FindObjectOfType<FinishPanel>(), nullptr);
}

}  // namespace
}  // namespace Brannoc
