// The orbit camera in the whole game headless, through the engine's input only: a finger dragged
// over the screen during a run turns the camera rig and shows the reset button; a tap on that
// button turns the view back and hides it; the next level's start screen puts the normal view back.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/visuals/camera_zoom_rotate.h"
#include "tests/game/visuals/visuals_game_fixture.h"

namespace Brannoc {
namespace {

class OrbitInGameTest : public Testing::VisualsGameTest {
 protected:
  CameraZoomRotate* Zoom() const { return level_->CameraZoomRotate.Get(); }
  engine::Object* ResetButton() const { return &level_->GameUI->ResetCameraButton->GetObject(); }
  float TurnedDegrees() const {
    return engine::Quaternion::Angle(Zoom()->GetTransform().Rotation(), engine::Quaternion::Identity());
  }
  void DragAcross() {
    engine::Vector2 p{270, 400};
    GetRuntime().GetInput().PointerDown(0, p);
    Step();
    for (int i = 0; i < 25; ++i) {
      p = p + engine::Vector2{8, 6};
      GetRuntime().GetInput().PointerMove(0, p);
      Step();
    }
    GetRuntime().GetInput().PointerUp(0, p);
    Step(2);
  }
};

TEST_F(OrbitInGameTest, ADragTurnsTheCameraAndTheResetButtonTurnsItBack) {
  ASSERT_NO_FATAL_FAILURE(StartLevel());
  ASSERT_TRUE(Zoom()) << "the level controller has no orbit camera";
  ASSERT_FALSE(Zoom()->IsTurnedOff());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_TRUE(ClearDash());
  EXPECT_TRUE(Zoom()->Enabled()) << "enabled with the hero's input";
  EXPECT_FALSE(ResetButton()->ActiveSelf());

  DragAcross();
  EXPECT_GT(TurnedDegrees(), 2) << "the drag did not turn the rig";
  EXPECT_TRUE(ResetButton()->ActiveSelf()) << "no reset button for a turned view";
  EXPECT_FALSE(Zoom()->IsChanging()) << "the drag's end left the control changing";

  ASSERT_TRUE(StepUntil([this] { return !Hero()->IsMoving; }, 600));
  const engine::Rect button = ResetButton()->GetComponent<engine::RectTransform>()->ScreenRect();
  Tap(button.x + button.width / 2, button.y + button.height / 2);
  Step(2);  // the click comes with the finger's release
  EXPECT_TRUE(Zoom()->IsChanging());
  EXPECT_FALSE(Hero()->IsMoving) << "the tap on the button was a dash";
  AdvanceSeconds(0.6f);
  EXPECT_LT(TurnedDegrees(), 0.01f);
  EXPECT_FALSE(ResetButton()->ActiveSelf());
  EXPECT_FALSE(Zoom()->LastRot) << "the reset button keeps the view it reset";
}

// Two fingers going down together (the desktop's Ctrl + wheel pinch makes two touches in one
// frame) are a pinch: no dash, and the camera moves in along its line of sight.
TEST_F(OrbitInGameTest, APinchZoomsAndIsNoDash) {
  ASSERT_NO_FATAL_FAILURE(StartLevel());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_TRUE(ClearDash());
  ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps(); }, 600));
  engine::Transform& camera = Zoom()->_camera->GetTransform();
  const float before = engine::Vector3::Distance(camera.LocalPosition(), Zoom()->ZoomIntersectionPLocal);
  const float z = Hero()->GetTransform().Position().z;
  float half = 60;
  engine::InputState& input = GetRuntime().GetInput();
  input.PointerDown(0, {270 - half, 480});
  input.PointerDown(1, {270 + half, 480});
  Step();
  for (int i = 0; i < 20; ++i) {
    half += 10;
    input.PointerMove(0, {270 - half, 480});
    input.PointerMove(1, {270 + half, 480});
    Step();
    EXPECT_FALSE(Hero()->IsMoving) << "the pinch started a dash";
  }
  input.PointerUp(0, {270 - half, 480});
  input.PointerUp(1, {270 + half, 480});
  Step(2);
  EXPECT_EQ(Hero()->GetTransform().Position().z, z);
  const float after = engine::Vector3::Distance(camera.LocalPosition(), Zoom()->ZoomIntersectionPLocal);
  EXPECT_LT(after, before - 0.5f) << "spreading fingers did not move the camera in";
  EXPECT_TRUE(ResetButton()->ActiveSelf());
}

}  // namespace
}  // namespace Brannoc
