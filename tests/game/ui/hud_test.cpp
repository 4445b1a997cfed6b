// The HUD as the level controller drives it: the two displays, points, best score, level number,
// progress, the fever gauge, the points pop-up, and the two overlays tapped through the engine's
// input.
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/ui/added_ui.h"
#include "game/ui/fever_ui.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

class HudTest : public UiTest {
 protected:
  void SetUp() override {
    hud_ = MakeHud();
    ASSERT_NE(hud_, nullptr);
    hud_->Init([this] { ++backs_; }, [this] { ++starts_; });
    Step();
  }
  static bool Shown(engine::Object* o) { return o && o->ActiveInHierarchy(); }
  static bool Shown(engine::Component* c) { return c && c->GetObject().ActiveInHierarchy(); }
  engine::Vector2 ScreenCentre() const { return {270, 480}; }

  GameUI* hud_ = nullptr;
  int backs_ = 0, starts_ = 0;
};

TEST_F(HudTest, TheStartAndTheInLevelDisplaysShowTheirOwnParts) {
  hud_->ShowOnlyStartUI();
  Step();
  EXPECT_TRUE(Shown(hud_->BestScoreContainer.Get()));
  EXPECT_TRUE(Shown(hud_->StartMenuButtons.Get()));
  EXPECT_TRUE(Shown(hud_->ClickToStartOverlay.Get()));
  EXPECT_FALSE(Shown(hud_->BackButton.Get()));
  EXPECT_FALSE(Shown(hud_->PointsContainer.Get()));
  EXPECT_FALSE(Shown(hud_->ProgressSlider.Get()));
  EXPECT_FALSE(Shown(hud_->ClickToJumpOverlay.Get()));
  EXPECT_FALSE(Shown(hud_->ResetCameraButton.Get()));

  const engine::Color red{0.9f, 0.2f, 0.1f, 1};
  hud_->ShowOnlyInGameUI(red);
  EXPECT_TRUE(Shown(hud_->BackButton.Get()));
  EXPECT_TRUE(Shown(hud_->PointsContainer.Get()));
  EXPECT_TRUE(Shown(hud_->ProgressSlider.Get()));
  EXPECT_FALSE(Shown(hud_->BestScoreContainer.Get()));
  EXPECT_FALSE(Shown(hud_->StartMenuButtons.Get()));
  ProgressSlider* progress = hud_->ProgressSlider.Get();
  for (engine::Image* image : {progress->CurrentLevelImage.Get(), progress->NextLevelFillImage.Get(), progress->FillImage.Get()}) {
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetColor(), red);
  }
}

TEST_F(HudTest, PointsLevelAndBestScoreShowAsTheLevelControllerSetsThem) {
  hud_->ShowOnlyStartUI();
  hud_->SetLevel(3);
  EXPECT_EQ(TextOf(hud_->ProgressSlider->CurrentlevelLabel.Get()), "3");
  EXPECT_EQ(TextOf(hud_->ProgressSlider->NextlevelLabel.Get()), "4");
  hud_->SetPoints(120);
  EXPECT_EQ(TextOf(hud_->NumPointsLabel.Get()), "120");

  // Points gained through the game manager reach the label by its event, with a pop that ends
  // on the label's resting size.
  game_->ResetPoints();
  game_->AddPoints(7);
  EXPECT_EQ(TextOf(hud_->NumPointsLabel.Get()), "7");
  engine::Transform& label = hud_->NumPointsLabel->GetTransform();
  Seconds(0.1f);
  EXPECT_GT(label.LocalScale().x, 1.01f);
  game_->AddPoints(8);  // a second gain during the pop
  Seconds(0.4f);
  EXPECT_NEAR(label.LocalScale().x, 1, 1e-4f);
  EXPECT_EQ(TextOf(hud_->NumPointsLabel.Get()), "15");

  // The best score: nothing at all for 0; shown with isShow, only the text without it.
  hud_->SetBestScore(40, true);
  EXPECT_EQ(TextOf(hud_->BestScoreLabel.Get()), "40");
  hud_->ShowOnlyInGameUI(engine::Color::White());
  hud_->SetBestScore(0, true);
  EXPECT_FALSE(Shown(hud_->BestScoreContainer.Get()));
  EXPECT_EQ(TextOf(hud_->BestScoreLabel.Get()), "40");
  hud_->SetBestScore(55, false);
  EXPECT_FALSE(Shown(hud_->BestScoreContainer.Get()));
  EXPECT_EQ(TextOf(hud_->BestScoreLabel.Get()), "55");
  hud_->SetBestScore(60, true);
  EXPECT_TRUE(Shown(hud_->BestScoreContainer.Get()));
  EXPECT_EQ(TextOf(hud_->BestScoreLabel.Get()), "60");
}

TEST_F(HudTest, TheProgressBarFollowsTheRunAndFillsTheNextLevelAtTheFinish) {
  hud_->ShowOnlyInGameUI(engine::Color::White());
  ProgressSlider* progress = hud_->ProgressSlider.Get();
  engine::Image* next = progress->NextLevelFillImage.Get();
  ASSERT_NE(next, nullptr);
  progress->SetValue(0.25f);
  EXPECT_FLOAT_EQ(progress->Slider->Value(), 0.25f);
  EXPECT_NEAR(progress->Slider->FillRect->AnchorMax().x, 0.25f, 1e-6f);

  hud_->StartNextLevelFillAnim();
  Seconds(0.5f);
  EXPECT_GT(next->FillAmount(), 0.2f);
  EXPECT_LT(next->FillAmount(), 0.8f);
  Seconds(0.55f);
  EXPECT_EQ(next->FillAmount(), 1);
  progress->SetValue(0.5f);  // any value but 0 leaves the fill
  EXPECT_EQ(next->FillAmount(), 1);
  hud_->ResetForLevel();     // 0 empties it
  EXPECT_EQ(next->FillAmount(), 0);
  EXPECT_EQ(progress->Slider->Value(), 0);
}

TEST_F(HudTest, TheStartOverlaysTapReachesItsCallbackOnceAndTheOverlayFadesAway) {
  hud_->ShowOnlyStartUI();
  Step();
  ClickToStartOverlay* overlay = hud_->ClickToStartOverlay.Get();
  Tap(ScreenCentre());
  EXPECT_EQ(starts_, 1);
  EXPECT_FALSE(overlay->OverlayButton->Enabled());
  // More taps while it fades: none reaches the callback.
  Tap(ScreenCentre());
  Tap(ScreenCentre());
  EXPECT_EQ(starts_, 1);
  EXPECT_TRUE(overlay->GetObject().ActiveSelf());
  Seconds(0.2f);
  EXPECT_FALSE(overlay->GetObject().ActiveSelf());
  EXPECT_EQ(starts_, 1);

  // Back on the start screen the overlay takes a tap again.
  hud_->ShowOnlyStartUI();
  EXPECT_EQ(overlay->PanelCG->Alpha(), 1);
  Step();
  Tap(ScreenCentre());
  EXPECT_EQ(starts_, 2);
}

TEST_F(HudTest, TheMenuButtonsTakeTheirOwnTapsAndTheBackButtonCallsBack) {
  hud_->ShowOnlyStartUI();
  Step();
  // Each menu button opens its own panel (closed again before the next tap, as it covers the HUD).
  for (engine::Button* button : {hud_->SettingsButton.Get(), hud_->HighScoreButton.Get()}) {
    Tap(CentreOf(*button));
    EXPECT_TRUE(ui_->IsSomePanelOpened()) << button->GetObject().Name() << " opened nothing";
    Seconds(0.35f);
    ui_->CloseTopPanel();
    Seconds(0.35f);
    EXPECT_FALSE(ui_->IsSomePanelOpened());
  }
  EXPECT_EQ(starts_, 0) << "a menu button's tap went through to the start overlay";
  Tap(ScreenCentre());
  EXPECT_EQ(starts_, 1);
  Seconds(0.3f);
  hud_->ShowOnlyInGameUI(engine::Color::White());
  Step();
  Tap(CentreOf(*hud_->BackButton.Get()));
  EXPECT_EQ(backs_, 1);
}

TEST_F(HudTest, TheJumpHintFadesInAndASecondTapDuringItsFadeOutDoesNothing) {
  ClickToJumpOverlay* hint = hud_->ClickToJumpOverlay.Get();
  hint->Show();
  EXPECT_EQ(hint->PanelCG->Alpha(), 0);
  Seconds(0.1f);
  EXPECT_GT(hint->PanelCG->Alpha(), 0.2f);
  Seconds(0.15f);
  EXPECT_EQ(hint->PanelCG->Alpha(), 1);
  Tap(ScreenCentre());
  EXPECT_TRUE(hint->IsHiding);
  const float fading = hint->PanelCG->Alpha();
  EXPECT_LT(fading, 1);
  Tap(ScreenCentre());  // ignored: no new fade, nothing else
  EXPECT_TRUE(hint->IsHiding);
  Seconds(0.2f);
  EXPECT_FALSE(hint->GetObject().ActiveSelf());
}

// FeverUI.SetValue in the gauge's own units (maximum 10 here).
class FeverGaugeTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    fever_ = hud_->GetComponentInChildren<FeverUI>(true);
    ASSERT_NE(fever_, nullptr);
    fever_->Init(10);
  }
  float Alpha() const { return fever_->CanvasGr->Alpha(); }
  bool FullShown() const { return fever_->FullLabel->GetObject().ActiveSelf(); }
  FeverUI* fever_ = nullptr;
};

// The full gauge's label goes under the bar, clear of the gauge's caption above it (they were
// drawn over each other).
TEST_F(FeverGaugeTest, TheFullLabelIsClearOfTheCaptionAndTheBar) {
  fever_->SetValue(10, true);
  ASSERT_TRUE(FullShown());
  engine::Transform* caption = fever_->GetTransform().Find("Caption");
  engine::Transform* bar = fever_->GetTransform().Find("Gauge");
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(bar, nullptr);
  const engine::Rect full = fever_->FullLabel->GetObject().GetComponent<engine::RectTransform>()->ScreenRect();
  for (engine::Transform* other : {caption, bar}) {
    const engine::Rect r = other->GetObject().GetComponent<engine::RectTransform>()->ScreenRect();
    const bool apart = full.y + full.height <= r.y || r.y + r.height <= full.y || full.x + full.width <= r.x ||
                       r.x + r.width <= full.x;
    EXPECT_TRUE(apart) << other->GetObject().Name() << " at y " << r.y << ".." << r.y + r.height << ", the label at y "
                       << full.y << ".." << full.y + full.height;
  }
}

TEST_F(FeverGaugeTest, ADropToZeroFromZeroStartsNoFade) {
  fever_->SetValue(0, false);
  EXPECT_FALSE(fever_->IsShown);
  EXPECT_FALSE(fever_->IsHiding);
  EXPECT_EQ(Alpha(), 0);
}

TEST_F(FeverGaugeTest, RisingShowsTheGaugeAndFallingToZeroFadesItOut) {
  // A rise from 0 to a fraction of a unit fades in over HIDE_TIME x (1 - value).
  fever_->SetValue(0.5f, false);
  EXPECT_TRUE(fever_->IsShown);
  Seconds(0.05f);
  EXPECT_GT(Alpha(), 0);
  EXPECT_LT(Alpha(), 1);
  Seconds(0.1f);
  EXPECT_EQ(Alpha(), 1);
  EXPECT_FLOAT_EQ(fever_->Slider->Value(), 0.5f);
  EXPECT_FALSE(FullShown());

  fever_->SetValue(10, false);
  EXPECT_TRUE(FullShown());
  fever_->SetValue(9, false);
  EXPECT_FALSE(FullShown());

  // From 9 down to 0: d = 0.2 s at 0.
  fever_->SetValue(0, false);
  EXPECT_TRUE(fever_->IsHiding);
  Seconds(0.1f);
  EXPECT_GT(Alpha(), 0);
  // A rise during the fade-out shows the gauge again (a value of 1 or more: at once).
  fever_->SetValue(2, false);
  EXPECT_TRUE(fever_->IsShown);
  EXPECT_FALSE(fever_->IsHiding);
  Step();
  EXPECT_EQ(Alpha(), 1);

  fever_->SetValue(0, false);
  Seconds(0.25f);
  EXPECT_EQ(Alpha(), 0);
  EXPECT_FALSE(fever_->IsShown);
  EXPECT_FALSE(fever_->IsHiding);
}

TEST_F(FeverGaugeTest, AResetHidesTheGaugeAtOnce) {
  fever_->SetValue(3, true);
  EXPECT_EQ(Alpha(), 1);
  fever_->SetValue(0, true);
  EXPECT_EQ(Alpha(), 0);
  EXPECT_FALSE(fever_->IsShown);
  EXPECT_FALSE(fever_->IsHiding);
  EXPECT_EQ(fever_->Slider->Value(), 0);
}

class PointsPopupTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    added_ = hud_->GetComponentInChildren<AddedUI>(true);
    ASSERT_NE(added_, nullptr);
  }
  AddedUI* added_ = nullptr;
};

TEST_F(PointsPopupTest, APlainGainShowsPlusThePoints) {
  added_->Show(7);
  EXPECT_TRUE(added_->GetObject().ActiveSelf());
  EXPECT_EQ(TextOf(added_->NumText.Get()), "+7");
  EXPECT_EQ(added_->NumText->GetColor(), added_->NormalColor);
  EXPECT_FALSE(added_->FeverPart->ActiveSelf());
  EXPECT_EQ(added_->CanvasGr->Alpha(), 1);
  Step();
  EXPECT_EQ(added_->Anim->GetCurrentStateInfo().Name, "Normal");
  added_->Hide();
  EXPECT_FALSE(added_->GetObject().ActiveSelf());
}

TEST_F(PointsPopupTest, AFeverGainShowsTheMultiplierThenTheAnimationShowsTheTruncatedProduct) {
  struct Case {
    int num;
    float coef;
    const char* coef_text;
    const char* result;
  };
  for (const Case& c : {Case{7, 1.5f, "1.5", "+10"}, Case{7, 2.0f, "2", "+14"}, Case{3, 1.25f, "1.25", "+3"}}) {
    SCOPED_TRACE(c.coef_text);
    added_->ShowForFever(c.num, c.coef);
    EXPECT_EQ(TextOf(added_->NumText.Get()), "+" + std::to_string(c.num));
    EXPECT_TRUE(added_->FeverPart->ActiveSelf());
    EXPECT_EQ(TextOf(added_->FeverCoefNumText.Get()), c.coef_text);
    Seconds(0.3f);
    EXPECT_EQ(TextOf(added_->NumText.Get()), "+" + std::to_string(c.num)) << "the multiplied result came too early";
    Seconds(0.3f);  // the "Fever" animation's event has passed
    EXPECT_EQ(TextOf(added_->NumText.Get()), c.result);
    EXPECT_EQ(added_->NumText->GetColor(), added_->FeverColor);
    EXPECT_FALSE(added_->FeverPart->ActiveSelf());
    Seconds(1.0f);
  }
}

}  // namespace
}  // namespace Brannoc
