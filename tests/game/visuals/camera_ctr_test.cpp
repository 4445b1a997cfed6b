// The follow camera on the real engine: it closes a share of the distance each physics step (more
// in fever), never follows sideways, takes its start and restart positions, and shakes after a
// death only when asked the right way, ending exactly where it was.
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/visuals/camera_ctr.h"

namespace Brannoc {
namespace {

using engine::Vector3;

engine::HeadlessOptions OneStepAFrame() {
  engine::HeadlessOptions o;
  // At 0.02 s a frame, each run_.Step() makes one follow move, which the exact positions expected
  // below count on.
  o.FrameTime = 0.02f;
  return o;
}

class CameraCtrTest : public ::testing::Test {
 protected:
  CameraCtrTest() : run_(OneStepAFrame()) {
    hero_ = engine::Object::Create("Hero");
    engine::Object* rig = engine::Object::Create("Rig");
    // The rig stays inactive until its fields are filled in, so CameraCTR first wakes with its
    // containers, hero and speeds already set.
    rig->SetActive(false);
    engine::Object* animated = engine::Object::Create("Animated", &rig->GetTransform());
    engine::Object* cam = engine::Object::Create("Main Camera", &animated->GetTransform());
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    ctr_ = rig->AddComponent<CameraCTR>();
    ctr_->CameraContainer = &rig->GetTransform();
    ctr_->AnimatedContainer = &animated->GetTransform();
    ctr_->HeroTransform = &hero_->GetTransform();
    // The share closed in one step is Speed times the frame time: 5 x 0.02 = 0.1, doubled in
    // fever.
    ctr_->Speed = 5;
    ctr_->ShakeTime = 0.5f;
    // Added to the hero's position as the follow target during fever: a hero at z 100 gives a
    // target of y -1, z 102.
    ctr_->SlowMoOffset = {0, -1, 2};
    ctr_->StartInvertedPosition = {0, 3, -4};
    ctr_->StartInvertedRotation = {0, 180, 0};
    rig->SetActive(true);
    run_.Step();
  }
  Vector3 Container() { return ctr_->CameraContainer->Position(); }

  engine::HeadlessRunner run_;
  engine::Object* hero_ = nullptr;
  CameraCTR* ctr_ = nullptr;
};

TEST_F(CameraCtrTest, EachStepClosesTenPercentOrTwentyInFever) {
  ctr_->SetUpBeforeStart();
  hero_->GetTransform().SetPosition({0, 0, 100});
  run_.Step();
  // From 0 toward 100 by a tenth is 10; the next step adds a tenth of the remaining 90, giving 19.
  EXPECT_NEAR(Container().z, 10, 1e-3f);
  run_.Step();
  EXPECT_NEAR(Container().z, 19, 1e-3f);
  ctr_->OnFeverFull();
  run_.Step();
  // Toward 102 (the fever offset) by 20 %: 19 + 0.2 x 83.
  EXPECT_NEAR(Container().z, 35.6f, 1e-3f);
  // The offset's height is followed at the same rate: 0.2 x -1 from a start of 0.
  EXPECT_NEAR(Container().y, -0.2f, 1e-3f);
}

TEST_F(CameraCtrTest, AHeroMovingSidewaysDoesNotMoveTheCamera) {
  ctr_->SetUpBeforeStart();
  hero_->GetTransform().SetPosition({4, 0, 0});
  run_.Step(30);
  EXPECT_EQ(Container().x, 0);
}

TEST_F(CameraCtrTest, StartNextAndRestartPositions) {
  EXPECT_TRUE(ctr_->IsBlock) << "blocked from its creation";
  EXPECT_EQ(ctr_->AnimatedContainer->LocalPosition(), Vector3(0, 3, -4));
  EXPECT_NEAR(ctr_->AnimatedContainer->LocalEulerAngles().y, 180, 1e-3f);
  hero_->GetTransform().SetPosition({0, 0, 50});
  run_.Step(10);
  EXPECT_EQ(Container().z, 0) << "a blocked camera followed";
  ctr_->SetUpBeforeStart();
  // Ten unblocked steps bring the container to about z 32.6, so the zero expected next can only
  // come from SetPosToNext.
  run_.Step(10);
  ctr_->SetPosToNext();
  EXPECT_EQ(Container(), Vector3::Zero());
  // Fever is switched on first so that the restart has a slow-motion state to clear.
  ctr_->OnFeverFull();
  ctr_->ResetPosToRestart();
  EXPECT_EQ(ctr_->AnimatedContainer->LocalPosition(), Vector3::Zero());
  EXPECT_FALSE(ctr_->IsSlowMo);
  EXPECT_FALSE(ctr_->IsBlock);
}

TEST_F(CameraCtrTest, AShakeAfterDeathEndsExactlyWhereItBegan) {
  ctr_->SetUpBeforeStart();
  hero_->GetTransform().SetPosition({0, 2, 30});
  run_.Step(20);
  // Blocking stops the follow, which is still short of the hero after 20 steps; otherwise the
  // container would keep moving and rest would not be a fixed point to compare with.
  ctr_->SetBlock(true);
  const Vector3 rest = Container();
  ctr_->OnDeadCompleteEvent();
  EXPECT_TRUE(ctr_->IsShaking);
  run_.Step(2);
  EXPECT_NE(Container(), rest) << "no shake";
  ctr_->OnDeadCompleteEvent();  // ignored during a shake
  // With the two steps before, 27 x 0.02 s = 0.54 s, just past the ShakeTime of 0.5 s.
  run_.Step(25);
  EXPECT_FALSE(ctr_->IsShaking);
  EXPECT_EQ(Container(), rest);
}

// Each refusal is tried alone: first a valid shake time with the camera unblocked, then a blocked
// camera with a shake time of zero.
TEST_F(CameraCtrTest, NoShakeWithoutAShakeTimeOrWhileFollowing) {
  ctr_->SetUpBeforeStart();
  ctr_->OnDeadCompleteEvent();
  EXPECT_FALSE(ctr_->IsShaking) << "shook while following";
  ctr_->SetBlock(true);
  ctr_->ShakeTime = 0;
  ctr_->OnDeadCompleteEvent();
  EXPECT_FALSE(ctr_->IsShaking);
}

TEST_F(CameraCtrTest, TheMainCameraIsFoundWhenNotSetAndAFollowSpeedOfZeroIsLogged) {
  EXPECT_EQ(ctr_->MainCamera(), engine::Camera::Main());
  engine::LogCapture log;
  engine::Object* o = engine::Object::Create("Rig2");
  // Speed is checked on activation, so the object is kept inactive until the zero is in place.
  o->SetActive(false);
  auto* bad = o->AddComponent<CameraCTR>();
  bad->Speed = 0;
  o->SetActive(true);
  EXPECT_EQ(bad->Speed, 5);
  EXPECT_TRUE(log.Contains("CameraCTR Rig2: follow speed 0.000000 is not a positive number; 5 is used"));
}

}  // namespace
}  // namespace Brannoc
