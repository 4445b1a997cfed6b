// The horizontal scroll area: following the finger, coasting with inertia at a fixed frame
// time, clamping, the normalised position and its event.
#include <cmath>
#include <vector>

#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

class ScrollRectTest : public UiFixture {
 protected:
  void SetUp() override {
    Canvas* canvas = MakeCanvas();
    // A 400 x 200 window at (70, 380) onto a 1200-wide strip whose left edge starts at the window's.
    Image* view = MakeImage("View", *canvas, 70, 380, 400, 200);
    view->GetObject().AddComponent<RectMask>();
    scroll_ = view->GetObject().AddComponent<ScrollRect>();
    content_ = MakeRect("Content", *view, 0, 0, 1200, 200);
    scroll_->Content = content_;
    scroll_->SetMovementType(ScrollMovement::CLAMPED);
    scroll_->OnValueChanged.Add([this](Vector2 v) { changes_.push_back(v.x); });
    run_.Step();
  }
  float X() const { return content_->AnchoredPosition().x; }

  // Drags from x0 to x1 in `steps` equal moves, one per frame, without lifting.
  void DragBy(float x0, float x1, int steps) {
    run_.PointerDown({x0, 480});
    run_.Step();
    for (int i = 1; i <= steps; ++i) {
      run_.PointerMove({x0 + (x1 - x0) * float(i) / float(steps), 480});
      run_.Step();
    }
  }

  ScrollRect* scroll_ = nullptr;
  RectTransform* content_ = nullptr;
  std::vector<float> changes_;
};

TEST_F(ScrollRectTest, TheContentFollowsTheFingerAndKeepsItsSpeed) {
  // 10 pixels a frame to the left at 60 frames a second is 600 units a second.
  DragBy(400, 100, 30);
  EXPECT_NEAR(X(), -300 + 10, 1e-3f);  // the drag starts once the finger is past the threshold
  EXPECT_TRUE(scroll_->IsDragging());
  EXPECT_NEAR(scroll_->Velocity().x, -600, 30);
  EXPECT_EQ(scroll_->Velocity().y, 0);
  run_.PointerUp({100, 480});
  run_.Step();
  EXPECT_FALSE(scroll_->IsDragging());
  EXPECT_LT(X(), -290);  // coasting on
}

TEST_F(ScrollRectTest, InertiaDeceleratesByTheRateEverySecond) {
  scroll_->SetDecelerationRate(0.135f);
  scroll_->SetVelocity({-300, 0});
  const float dt = run_.FrameTime();
  float v = -300, x = X();
  for (int frame = 0; frame < 30; ++frame) {
    run_.Step();
    v *= std::pow(0.135f, dt);
    x += v * dt;
    ASSERT_NEAR(scroll_->Velocity().x, v, 1e-2f) << "frame " << frame;
    ASSERT_NEAR(X(), x, 1e-2f) << "frame " << frame;
  }
  // After a second the speed is 0.135 of what it was; it keeps falling until it stops below 1.
  EXPECT_NEAR(scroll_->Velocity().x, -300 * std::pow(0.135f, 0.5f), 0.5f);
  run_.AdvanceSeconds(5);
  EXPECT_EQ(scroll_->Velocity().x, 0);
  const float rest = X();
  run_.Step(10);
  EXPECT_EQ(X(), rest);
  // The distance a speed decaying by q each frame covers: v dt (q + q² + ...) = v dt q / (1 - q).
  const float q = std::pow(0.135f, dt);
  EXPECT_NEAR(rest, -300 * dt * q / (1 - q), 1);
}

TEST_F(ScrollRectTest, ClampedMovementStopsAtBothEnds) {
  scroll_->SetVelocity({-100000, 0});
  run_.Step(10);
  EXPECT_NEAR(X(), -800, 1e-3f);  // the strip's right edge at the window's right edge
  scroll_->SetVelocity({100000, 0});
  run_.Step(10);
  EXPECT_NEAR(X(), 0, 1e-3f);
  // Dragging past the end holds the content at the end as well.
  DragBy(100, 460, 12);
  EXPECT_NEAR(X(), 0, 1e-3f);
  run_.PointerUp({460, 480});
  run_.Step();
  // Unrestricted content goes where the finger takes it.
  scroll_->SetMovementType(ScrollMovement::UNRESTRICTED);
  DragBy(100, 300, 10);
  EXPECT_GT(X(), 150);
  run_.PointerUp({300, 480});
  run_.Step();
}

TEST_F(ScrollRectTest, TheWheelScrollsTheStripUnderThePointer) {
  scroll_->SetScrollSensitivity(50);
  InputState& input = run_.GetRuntime().GetInput();
  input.Scroll({0, -2}, {200, 480});  // two notches towards the user, over the strip
  run_.Step();
  EXPECT_NEAR(X(), -100, 1e-3f);  // a horizontal strip takes the vertical wheel
  input.Scroll({0, 1}, {200, 480});
  run_.Step();
  EXPECT_NEAR(X(), -50, 1e-3f);
  input.Scroll({0, -2}, {200, 100});  // elsewhere on the screen: nothing moves
  run_.Step();
  EXPECT_NEAR(X(), -50, 1e-3f);
  input.Scroll({0, -100}, {200, 480});  // clamped at the end, as when dragged
  run_.Step();
  EXPECT_NEAR(X(), -800, 1e-3f);
}

TEST_F(ScrollRectTest, ElasticContentSpringsBack) {
  scroll_->SetMovementType(ScrollMovement::ELASTIC);
  DragBy(100, 400, 10);
  const float stretched = X();
  EXPECT_GT(stretched, 0);
  EXPECT_LT(stretched, 290);  // less than the finger moved
  run_.PointerUp({400, 480});
  run_.AdvanceSeconds(2);
  EXPECT_NEAR(X(), 0, 0.5f);
}

TEST_F(ScrollRectTest, NormalisedPositionAndTheValueChangedEvent) {
  EXPECT_NEAR(scroll_->HorizontalNormalizedPosition(), 0, 1e-4f);
  content_->SetAnchoredPosition({-400, 0});
  EXPECT_NEAR(scroll_->HorizontalNormalizedPosition(), 0.5f, 1e-4f);
  changes_.clear();
  run_.Step();
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_NEAR(changes_[0], 0.5f, 1e-4f);
  run_.Step(5);
  EXPECT_EQ(changes_.size(), 1u);  // nothing moved: no more events
  scroll_->SetHorizontalNormalizedPosition(1);
  EXPECT_NEAR(X(), -800, 1e-3f);
  scroll_->SetVelocity({-500, 0});
  scroll_->SetHorizontalNormalizedPosition(0.25f);  // setting the position stops the movement
  EXPECT_NEAR(X(), -200, 1e-3f);
  EXPECT_EQ(scroll_->Velocity().x, 0);
}

TEST_F(ScrollRectTest, ADisabledScrollAreaNeitherDragsNorCoasts) {
  scroll_->SetVelocity({-300, 0});
  scroll_->SetEnabled(false);
  EXPECT_EQ(scroll_->Velocity().x, 0);
  run_.Step(5);
  EXPECT_EQ(X(), 0);
  DragBy(400, 100, 10);
  EXPECT_EQ(X(), 0);
  run_.PointerUp({100, 480});
  run_.Step();
  scroll_->SetEnabled(true);
  DragBy(400, 300, 10);
  EXPECT_LT(X(), -80);
}

TEST_F(ScrollRectTest, TheMaskKeepsTheHiddenPartOfTheStripFromThePointer) {
  Button* far = MakeButton("Far", *content_, 450, 50, 100, 100);  // 520..620 on the screen: past the window
  int clicks = 0;
  far->OnClick.Add([&] { ++clicks; });
  Tap({530, 480});
  EXPECT_EQ(clicks, 0);
  content_->SetAnchoredPosition({-300, 0});  // now it shows at 220..320, inside the window
  run_.Step();
  Tap({270, 480});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine::testing
