// The panel stack on the real engine: panels made from the general bundle's templates, counted
// for listeners, faded in and out in 0.3 s, closed by code and by taps.
#include <vector>

#include "engine/scene/object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/safe_area_fitter.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/info_panel.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

class UIManagerTest : public UiTest {
 protected:
  void SetUp() override {
    hud_ = MakeHud();
    ASSERT_NE(hud_, nullptr);
    ui_->OnPanelShownEvent.Add([this](int n) { shown_.push_back(n); });
    ui_->OnPanelHiddenEvent.Add([this](int n) { hidden_.push_back(n); });
  }
  InfoPanel* Top() { return ui_->Panels.empty() ? nullptr : dynamic_cast<InfoPanel*>(ui_->Panels.back().Get()); }

  GameUI* hud_ = nullptr;
  std::vector<int> shown_, hidden_;
};

TEST_F(UIManagerTest, APanelFadesInOverAThirdOfASecondAndOutAgainWhenClosed) {
  ui_->ShowInfoPanel("Saved");
  ASSERT_EQ(shown_, std::vector<int>{1});
  InfoPanel* panel = Top();
  ASSERT_NE(panel, nullptr);
  engine::Ref<engine::Object> object = &panel->GetObject();
  EXPECT_EQ(object->GetTransform().Parent(), hud_->PanelsContainer.Get());
  EXPECT_EQ(TextOf(panel->InfoLabel.Get()), "Saved");
  engine::CanvasGroup* group = panel->PanelCanvasGroup.Get();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(ui_->IsSomePanelOpened());
  EXPECT_TRUE(panel->IsShowingAnim);
  EXPECT_FALSE(group->Interactable());

  // A close during the fade-in is dropped, not queued.
  Seconds(0.15f);
  EXPECT_GT(group->Alpha(), 0.2f);
  EXPECT_LT(group->Alpha(), 0.8f);
  ui_->CloseTopPanel();
  EXPECT_FALSE(panel->IsClosing);
  Seconds(0.2f);
  EXPECT_FALSE(panel->IsShowingAnim);
  EXPECT_EQ(group->Alpha(), 1);
  EXPECT_TRUE(group->Interactable());
  EXPECT_TRUE(hidden_.empty());

  ui_->CloseTopPanel();
  EXPECT_TRUE(panel->IsClosing);
  EXPECT_FALSE(group->Interactable());
  Seconds(0.25f);
  EXPECT_TRUE(hidden_.empty()) << "the panel was removed before its fade-out ended";
  EXPECT_TRUE(ui_->IsSomePanelOpened());
  Seconds(0.1f);
  EXPECT_EQ(hidden_, std::vector<int>{0});
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  Step();
  EXPECT_FALSE(object) << "the closed panel was not destroyed";
}

TEST_F(UIManagerTest, TheTopPanelClosesFirstAndTheOneBelowStays) {
  ui_->ShowInfoPanel("first");
  ui_->ShowInfoPanel("second");
  EXPECT_EQ(shown_, (std::vector<int>{1, 2}));
  Seconds(0.35f);
  ui_->CloseTopPanel();
  Seconds(0.35f);
  EXPECT_EQ(hidden_, std::vector<int>{1});
  ASSERT_EQ(ui_->Panels.size(), 1u);
  EXPECT_EQ(TextOf(Top()->InfoLabel.Get()), "first");
  EXPECT_FALSE(Top()->IsClosing);
}

TEST_F(UIManagerTest, ATapStormOnTheCloseButtonClosesThePanelOnce) {
  ui_->ShowInfoPanel("No internet connection");
  InfoPanel* panel = Top();
  ASSERT_NE(panel, nullptr);
  engine::Vector2 close = CentreOf(*panel->CloseButton.Get());
  // Taps during the fade-in do nothing: the panel takes no input until it is fully shown.
  Tap(close);
  EXPECT_FALSE(panel->IsClosing);
  Seconds(0.3f);
  for (int i = 0; i < 6; ++i) Tap(close);  // the first closes; the rest land on a closing panel
  Seconds(0.4f);
  EXPECT_EQ(shown_, std::vector<int>{1});
  EXPECT_EQ(hidden_, std::vector<int>{0});
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  // The start overlay under the panel never saw any of those taps.
  EXPECT_TRUE(hud_->ClickToStartOverlay->OverlayButton->Enabled());
}

TEST_F(UIManagerTest, NoticesShowTheirExactTexts) {
  ui_->ShowNoInternetPanel();
  ASSERT_NE(Top(), nullptr);
  EXPECT_EQ(TextOf(Top()->InfoLabel.Get()), "No internet connection");
  engine::LogCapture log;
  ui_->ShowNoAdsPanel();
  EXPECT_EQ(TextOf(Top()->InfoLabel.Get()), "No Ads available right now");
  EXPECT_TRUE(log.Contains("No Ads available right now"));
  EXPECT_EQ(shown_, (std::vector<int>{1, 2}));
}

TEST_F(UIManagerTest, APanelWithoutATemplateShowsNothingAndTellsNobody) {
  engine::LogCapture log;
  // Every dialog has its template in the bundle now: a name the bundle lacks finds nothing, and
  // a show with nothing to hang the panel on (no panels container) shows nothing the same way.
  EXPECT_EQ(ui_->FindTemplate("NoSuchPanel"), nullptr);
  ui_->SetGameSceneUI(nullptr);
  ui_->ShowSettingsPanel();
  ui_->ShowExitPanel();
  ui_->ShowInfoPanel("nowhere");
  Step(2);
  EXPECT_TRUE(shown_.empty());
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  ui_->CloseTopPanel();  // on an empty stack: nothing
  EXPECT_TRUE(hidden_.empty());
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST_F(UIManagerTest, ResultPanelsStayOutOfTheStack) {
  game_->StartRoutine(ui_->ShowGameOverPanel(0.5f, [] {}, nullptr, 0));
  game_->StartRoutine(ui_->ShowFinishPanelWithDelay([] {}, 0));
  Seconds(0.5f);
  EXPECT_NE(engine::FindObjectOfType<GameOverPanel>(), nullptr);
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(UIManagerTest, DelayedShowsWaitAtLeastOneFrame) {
  game_->StartRoutine(ui_->ShowGameOverPanel(0.5f, [] {}, nullptr, 0));
  EXPECT_EQ(engine::FindObjectOfType<GameOverPanel>(), nullptr);
  Step();
  EXPECT_NE(engine::FindObjectOfType<GameOverPanel>(), nullptr);

  game_->StartRoutine(ui_->ShowGameOverPanel(0.5f, [] {}, nullptr, 0.8f));
  Seconds(0.75f);
  EXPECT_EQ(engine::FindObjectsOfType<GameOverPanel>().size(), 1u);
  Seconds(0.1f);
  EXPECT_EQ(engine::FindObjectsOfType<GameOverPanel>().size(), 2u);
}

TEST_F(UIManagerTest, TheMainCanvasIsFoundAgainAfterAReset) {
  engine::Canvas* first = ui_->MainCanvas();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->GetObject(), &hud_->GetObject());
  ASSERT_NE(ui_->SafeArea(), nullptr);
  EXPECT_NE(ui_->SafeArea()->GetObject().GetComponent<engine::SafeAreaFitter>(), nullptr);

  engine::DestroyImmediate(&hud_->GetObject());
  GameUI* second = MakeHud();
  ASSERT_NE(second, nullptr);
  ui_->ResetCanvasAndSafeArea();
  ASSERT_NE(ui_->MainCanvas(), nullptr);
  EXPECT_EQ(&ui_->MainCanvas()->GetObject(), &second->GetObject());
  EXPECT_EQ(ui_->SafeArea()->GetObject().GetTransform().Parent(), &second->GetTransform());
}

// The touch area is the safe area's height in pixels, whatever the phone's height.
class SafeAreaHeightTest : public UiTest, public ::testing::WithParamInterface<int> {
 protected:
  SafeAreaHeightTest() : UiTest(Options(GetParam())) {}
  static engine::HeadlessOptions Options(int height) {
    engine::HeadlessOptions o = WithEnglish();
    o.Height = height;
    return o;
  }
};

TEST_P(SafeAreaHeightTest, IsTheScreenHeightOnAScreenWithoutCutOuts) {
  ASSERT_NE(MakeHud(), nullptr);
  Step();
  EXPECT_NEAR(ui_->GetSafeAreaHeight(), float(GetParam()), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Phones, SafeAreaHeightTest, ::testing::Values(960, 1170, 1200));

}  // namespace
}  // namespace Brannoc
