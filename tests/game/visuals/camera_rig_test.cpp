// The camera rig of the "general" bundle: its animation takes the camera from the start view to
// the game view ("Ready") and to the finish view ("Finish"), and then lets the rig's own moves
// (back to the start, on to the next level, restart) hold.
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/render/camera.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "game/visuals/camera_ctr.h"
#include "tests/game/level/hero_fixture.h"

namespace Brannoc {
namespace {

using engine::Vector3;

class CameraRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = bundle_.Load("main_CameraRig.json");
    ASSERT_TRUE(t);
    rig_ = engine::Instantiate(*t)->GetComponent<CameraCTR>();
    ASSERT_TRUE(rig_);
    run_.Step();
  }
  Vector3 Animated() const { return rig_->AnimatedContainer->LocalPosition(); }
  static void ExpectAt(Vector3 at, Vector3 expected, const char* what) {
    EXPECT_NEAR((at - expected).Magnitude(), 0, 1e-4f)
        << what << ": at (" << at.x << ", " << at.y << ", " << at.z << ")";
  }
  float DegreesFromStartView() const {
    const engine::Quaternion now = rig_->AnimatedContainer->LocalRotation();
    return engine::Quaternion::Angle(now, engine::Quaternion::Euler(rig_->StartInvertedRotation));
  }
  // The level's start ("Ready") and its finish ("Finish"), each played to its end: the finish
  // swings the camera round to face the cheering hero, as the start view does.
  void PlayToTheFinishView() {
    rig_->SetUpBeforeStart();
    run_.AdvanceSeconds(1.2f);
    ExpectAt(Animated(), Vector3::Zero(), "the game view after Ready");
    rig_->MoveToFinishPos();
    run_.AdvanceSeconds(1.7f);
    ExpectAt(Animated(), rig_->StartInvertedPosition, "the finish view");
    EXPECT_NEAR(DegreesFromStartView(), 0, 0.01f) << "the finish view faces the hero";
  }

  engine::HeadlessRunner run_;
  GeneralBundle bundle_;
  CameraCTR* rig_ = nullptr;
};

// Once a clip has ended the animator writes nothing more: the rig's own moves (and anything else
// that places the container) hold.
TEST_F(CameraRigTest, AfterTheFinishTheAnimatorLeavesTheContainerToTheRig) {
  ExpectAt(Animated(), rig_->StartInvertedPosition, "at creation");
  ASSERT_TRUE(rig_->MainCamera());
  EXPECT_EQ(rig_->MainCamera(), engine::Camera::Main());
  ASSERT_NO_FATAL_FAILURE(PlayToTheFinishView());
  rig_->AnimatedContainer->SetLocalPosition({1, 2, 3});
  rig_->AnimatedContainer->SetLocalRotation(engine::Quaternion::Euler(0, 45, 0));
  run_.Step(30);
  ExpectAt(Animated(), Vector3(1, 2, 3), "the animation overwrote the container");
  rig_->ResetPosToStart();
  run_.Step(30);
  ExpectAt(Animated(), Vector3(0, -2.5f, 1), "the animation overwrote the start view");
  EXPECT_NEAR(DegreesFromStartView(), 0, 0.01f);
  rig_->ResetPosToRestart();
  run_.Step(30);
  ExpectAt(Animated(), Vector3::Zero(), "after a restart");
}

TEST_F(CameraRigTest, TheNextLevelStartsFromTheStartViewAndItsReadyPlaysAgain) {
  ASSERT_NO_FATAL_FAILURE(PlayToTheFinishView());
  rig_->SetPosToNext();
  run_.Step(30);
  ExpectAt(Animated(), rig_->StartInvertedPosition, "the next level's start view");
  EXPECT_NEAR(DegreesFromStartView(), 0, 0.01f);
  ASSERT_NO_FATAL_FAILURE(PlayToTheFinishView());
}

}  // namespace
}  // namespace Brannoc
