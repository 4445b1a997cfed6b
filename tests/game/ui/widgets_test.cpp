// The small interface pieces on the real HUD template, through the engine's input: the back key
// (Escape) on the start screen, in a level and with panels open; a storm of taps and back keys on
// a closing panel; the press animation of the HUD's buttons; and the safe-area holder following a
// simulated notch.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/scene/object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/android_back_button_handler.h"
#include "game/ui/button_animation.h"
#include "game/ui/info_panel.h"
#include "game/ui/ui_safe_area.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

class WidgetsTest : public UiTest {
 protected:
  void SetUp() override {
    hud_ = MakeHud();
    ASSERT_NE(hud_, nullptr);
    hud_->Init(nullptr, [this] { ++starts_; });
    engine::Object::Create("BackKeyHandler")->AddComponent<AndroidBackButtonHandler>();
    ui_->OnPanelShownEvent.Add([this](int n) { shown_.push_back(n); });
    ui_->OnPanelHiddenEvent.Add([this](int n) { hidden_.push_back(n); });
    Step();
  }
  void Back() {
    run_.PressKey(engine::KeyCode::ESCAPE);
    Step();
  }
  std::string TopName() const {
    return ui_->Panels.empty() || !ui_->Panels.back() ? std::string("<none>") : ui_->Panels.back()->GetObject().Name();
  }

  GameUI* hud_ = nullptr;
  int starts_ = 0;
  std::vector<int> shown_, hidden_;
};

TEST_F(WidgetsTest, TheBackKeyClosesTheTopPanelAndWithNoneOpenAsksWhetherToQuit) {
  hud_->ShowOnlyStartUI();
  Step();
  ASSERT_TRUE(ui_->FindTemplate("ExitPanel")) << "the general bundle has no ui_ExitPanel";
  // The start screen: the exit question.
  Back();
  ASSERT_EQ(shown_, std::vector<int>{1});
  EXPECT_NE(TopName().find("ExitPanel"), std::string::npos) << TopName();
  // Pressed during its fade-in it stays; afterwards it closes it.
  Back();
  EXPECT_TRUE(ui_->IsSomePanelOpened());
  Seconds(0.3f);
  Back();
  Seconds(0.35f);
  EXPECT_FALSE(ui_->IsSomePanelOpened());
  EXPECT_EQ(hidden_, std::vector<int>{0});

  // In a level, the same: the exit question, and the level did not start from the key.
  hud_->ShowOnlyInGameUI(engine::Color::White());
  Step();
  Back();
  EXPECT_EQ(shown_, (std::vector<int>{1, 1}));
  EXPECT_EQ(starts_, 0);

  // Two panels: the key closes the top one, then the other, then asks again.
  Seconds(0.35f);
  ui_->ShowInfoPanel("Second");
  Seconds(0.35f);
  Back();
  Seconds(0.35f);
  EXPECT_EQ(hidden_, (std::vector<int>{0, 1}));
  EXPECT_NE(TopName().find("ExitPanel"), std::string::npos);
  Back();
  Seconds(0.35f);
  EXPECT_EQ(hidden_, (std::vector<int>{0, 1, 0}));
  Back();
  EXPECT_EQ(shown_, (std::vector<int>{1, 1, 2, 1}));
}

TEST_F(WidgetsTest, ATapStormOnAClosingPanelClosesItOnceAndOpensNothing) {
  hud_->ShowOnlyStartUI();
  Step();
  ui_->ShowInfoPanel("Storm");
  Seconds(0.35f);
  auto* panel = dynamic_cast<InfoPanel*>(ui_->Panels.back().Get());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->CloseButton);
  const engine::Vector2 close = CentreOf(*panel->CloseButton.Get());
  const engine::Vector2 settings = CentreOf(*hud_->SettingsButton.Get());
  // Taps on the close button, on the settings button beneath and on the start overlay, and the
  // back key, every frame through the fade-out and after it is gone.
  for (int i = 0; i < 30; ++i) {
    run_.PressKey(engine::KeyCode::ESCAPE);
    run_.Tap(i % 3 == 0 ? close : i % 3 == 1 ? settings : engine::Vector2{270, 300});
    Step();
    if (!ui_->IsSomePanelOpened()) break;
  }
  EXPECT_EQ(hidden_, std::vector<int>{0}) << "the panel closed exactly once";
  EXPECT_EQ(shown_, std::vector<int>{1}) << "nothing opened while it closed";
  EXPECT_EQ(starts_, 0) << "a tap went through the closing panel to the start overlay";
}

TEST_F(WidgetsTest, ATapStormOnTheSettingsButtonOpensOnePanelAndNoneWhileItCloses) {
  hud_->ShowOnlyStartUI();
  Step();
  ASSERT_TRUE(ui_->FindTemplate("SettingsPanel"));
  const engine::Vector2 settings = CentreOf(*hud_->SettingsButton.Get());
  // A tap every other frame for half a second: the first opens the panel, which then takes the rest.
  for (int i = 0; i < 15; ++i) Tap(settings);
  EXPECT_EQ(shown_, std::vector<int>{1});
  // Closed by the back key, and stormed again through its fade-out.
  Seconds(0.3f);
  Back();
  ASSERT_TRUE(ui_->Panels.back()->IsClosing);
  for (int i = 0; i < 8; ++i) Tap(settings);  // 16 frames: within the 0.3 s fade-out
  Seconds(0.1f);
  EXPECT_EQ(hidden_, std::vector<int>{0});
  EXPECT_EQ(shown_, std::vector<int>{1}) << "a tap reached the settings button through the closing panel";
  EXPECT_EQ(starts_, 0);
}

TEST_F(WidgetsTest, AButtonShrinksWhilePressedOvershootsOnReleaseAndSettles) {
  hud_->ShowOnlyInGameUI(engine::Color::White());  // the back button: its tap opens no panel
  Step();
  engine::Button* button = hud_->BackButton.Get();
  auto* anim = button->GetComponent<ButtonAnimation>();
  ASSERT_NE(anim, nullptr);
  engine::Transform& t = button->GetTransform();
  const engine::Vector2 at = CentreOf(*button);
  run_.PointerDown(at);
  Step(13);  // 0.2 s after the press reached the button
  EXPECT_NEAR(t.LocalScale().x, 0.95f, 0.002f);
  run_.PointerUp(at);
  Step(12);  // 0.2 s into the 0.3 s release: past the 1.03 peak at 0.18 s
  EXPECT_GT(t.LocalScale().x, 1.0f);
  EXPECT_LT(t.LocalScale().x, 1.03f);
  Step(8);
  EXPECT_NEAR(t.LocalScale().x, 1.0f, 0.0005f);
  EXPECT_FALSE(anim->IsTweening());

  // A release before 0.2 s starts the overshoot from the scale reached.
  run_.PointerDown(at);
  Step(4);
  const float reached = t.LocalScale().x;
  EXPECT_GT(reached, 0.95f);
  EXPECT_LT(reached, 1.0f);
  run_.PointerUp(at);
  Step();
  EXPECT_GT(t.LocalScale().x, reached);
  Seconds(0.5f);
  EXPECT_NEAR(t.LocalScale().x, 1.0f, 0.0005f);
}

TEST_F(WidgetsTest, SlidingOffAPressedButtonBringsItBackAndTheLaterReleasePlaysNothing) {
  hud_->ShowOnlyInGameUI(engine::Color::White());
  Step();
  engine::Button* button = hud_->BackButton.Get();
  engine::Transform& t = button->GetTransform();
  const engine::Vector2 at = CentreOf(*button);
  run_.PointerDown(at);
  Step(13);
  ASSERT_NEAR(t.LocalScale().x, 0.95f, 0.002f);
  run_.PointerMove({at.x + 200, at.y - 300});
  Step(7);  // 0.1 s and a frame
  EXPECT_NEAR(t.LocalScale().x, 1.0f, 0.0005f);
  run_.PointerUp({at.x + 200, at.y - 300});
  Step(3);
  EXPECT_EQ(t.LocalScale().x, 1.0f) << "no release animation after sliding off";
}

class SafeAreaTest : public UiTest {
 protected:
  ~SafeAreaTest() override { unsetenv("BRANNOC_SAFE_AREA"); }
};

TEST_F(SafeAreaTest, TheHolderFollowsTheSafeAreaAndAnObjectWithoutARectangleIsRemoved) {
  GameUI* hud = MakeHud();
  ASSERT_NE(hud, nullptr);
  auto* holder = hud->GetComponentInChildren<UISafeArea>(true);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(ui_->SafeArea(), &holder->GetTransform()) << "the interface manager takes it as the holder";
  engine::RectTransform* rect = holder->Panel.Get();
  EXPECT_EQ(rect->AnchorMin(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rect->AnchorMax(), (engine::Vector2{1, 1}));

  // A notch at the top and a bar at the bottom (540 x 960 pixels).
  setenv("BRANNOC_SAFE_AREA", "0,48,540,852", 1);
  Step();
  EXPECT_EQ(holder->LastSafeArea, (engine::Rect{0, 48, 540, 852}));
  EXPECT_EQ(rect->AnchorMin(), (engine::Vector2{0, 0.05f}));
  EXPECT_NEAR(rect->AnchorMax().y, 900.0f / 960.0f, 1e-6f);
  EXPECT_EQ(rect->AnchorMax().x, 1);
  // Every control of the start screen then lies inside it.
  hud->Init(nullptr, nullptr);
  hud->ShowOnlyStartUI();
  Step(3);
  const engine::Rect safe = engine::Screen::SafeArea();
  for (engine::Button* b : {hud->SettingsButton.Get(), hud->HighScoreButton.Get()}) {
    const engine::Rect r = b->GetComponent<engine::RectTransform>()->ScreenRect();
    EXPECT_GE(r.y, safe.y) << b->GetObject().Name();
    EXPECT_LE(r.y + r.height, safe.y + safe.height) << b->GetObject().Name();
  }
  unsetenv("BRANNOC_SAFE_AREA");
  Step();
  EXPECT_EQ(rect->AnchorMax(), (engine::Vector2{1, 1}));

  engine::Object* bare = engine::Object::Create("Bare");
  engine::LogCapture log;
  bare->AddComponent<UISafeArea>();
  EXPECT_TRUE(log.Contains("Cannot apply safe area - no RectTransform found on Bare"));
  Step();
  EXPECT_EQ(engine::Object::Find("Bare"), nullptr);
}

}  // namespace
}  // namespace Brannoc
