// The orbit-and-zoom camera on the camera rig of the "general" bundle, on the real engine headless:
// drags through the engine's pointer (one OnDrag per moving frame, as the tap area's drag events
// call it), pinches as two touches, the limits, the remembered view and the way back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/headless_runner.h"
#include "engine/render/camera.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "game/content/data/records/camera_zoom_rotation.h"
#include "game/visuals/camera_ctr.h"
#include "game/visuals/camera_zoom_rotate.h"
#include "tests/game/level/hero_fixture.h"

namespace Brannoc {
namespace {

using engine::Vector2;
using engine::Vector3;

// The record of the general settings (content/settings/GeneralSettings.json).
BrannocTypeDefs::Settings::CameraZoomRotation DefaultRecord() {
  BrannocTypeDefs::Settings::CameraZoomRotation r;
  r.AllowCameraRotation = true;
  r.ZoomSpeed = 100;
  r.ZoomUpperLimit = 12;
  r.ZoomLowerLimit = 4;
  r.RotationSpeed = 0.5f;
  r.RotationXUpperLimit = 17;
  r.RotationXLowerLimit = -17;
  r.RotationYUpperLimit = 12;
  r.RotationYLowerLimit = -12;
  r.RotationDist = 1;
  return r;
}

// A signed angle from one read back in [0, 360).
float Signed(float a) { return a > 180 ? a - 360 : a; }

class OrbitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = bundle_.Load("main_CameraRig.json");
    ASSERT_TRUE(t);
    engine::Object* rig = engine::Instantiate(*t);
    zoom_ = rig->GetComponent<CameraZoomRotate>();
    ASSERT_TRUE(zoom_) << "the rig carries the orbit camera";
    ASSERT_TRUE(zoom_->_camera) << "the orbit camera moves the rig's camera";
    // The game view (the "Ready" animation's end), and the pivot taken there.
    rig->GetComponent<CameraCTR>()->ResetPosToRestart();
    Reenable();
    run_.Step();
  }
  void Apply(const BrannocTypeDefs::Settings::CameraZoomRotation& record) {
    zoom_->ApplySettings(record);
    Reenable();
  }
  void Reenable() {
    zoom_->SetEnable(false);
    zoom_->SetEnable(true);
  }
  engine::Transform& Camera() { return zoom_->_camera->GetTransform(); }
  Vector3 Angles() const {
    const Vector3 e = zoom_->GetTransform().EulerAngles();
    return {Signed(e.x), Signed(e.y), Signed(e.z)};
  }
  float DistanceToPivot() { return Vector3::Distance(Camera().LocalPosition(), zoom_->ZoomIntersectionPLocal); }

  // Finger 0 goes down at `from`, moves by `step` pixels a frame `moves` times (OnDrag after each
  // move) and lifts.
  void Drag(Vector2 from, Vector2 step, int moves) {
    Vector2 p = from;
    run_.PointerDown(p);
    run_.Step();
    for (int i = 0; i < moves; ++i) {
      p = p + step;
      run_.PointerMove(p);
      run_.Step();
      zoom_->OnDrag();
    }
    run_.PointerUp(p);
    run_.Step();
    zoom_->OnDragFinish();
  }
  // Two fingers on the middle row, `half` pixels either side of the middle, moving apart
  // (positive) or together by `step` pixels each a frame, `moves` times.
  void Pinch(float step, int moves, float half = 200) {
    run_.PointerDown({270 - half, 480}, 0);
    run_.PointerDown({270 + half, 480}, 1);
    run_.Step();
    for (int i = 0; i < moves; ++i) {
      half += step;
      run_.PointerMove({270 - half, 480}, 0);
      run_.PointerMove({270 + half, 480}, 1);
      run_.Step();
    }
    run_.PointerUp({270 - half, 480}, 0);
    run_.PointerUp({270 + half, 480}, 1);
    run_.Step(2);
  }

  engine::HeadlessRunner run_;
  GeneralBundle bundle_;
  CameraZoomRotate* zoom_ = nullptr;
};

// Long drags in each direction stop at the limits of the general settings: pitch in [-17, 17]
// (a pointer moving up gives a negative pitch), yaw in [-12, 12]. The 800 pixels of each drag
// would be 40 degrees.
TEST_F(OrbitTest, DragsStopAtTheRotationLimits) {
  struct Case {
    const char* what;
    Vector2 step;
    float pitch, yaw;
  } cases[] = {
      {"pointer up", {0, 20}, -17, 0},
      {"pointer down", {0, -20}, 17, 0},
      {"pointer right", {20, 0}, 0, 12},
      {"pointer left", {-20, 0}, 0, -12},
  };
  Apply(DefaultRecord());
  for (const Case& c : cases) {
    zoom_->ResetZoomRot();
    Drag({270, 480}, c.step, 40);
    EXPECT_NEAR(Angles().x, c.pitch, 1e-3f) << c.what;
    EXPECT_NEAR(Angles().y, c.yaw, 1e-3f) << c.what;
    EXPECT_NEAR(Angles().z, 0, 1e-3f) << c.what;
    ASSERT_TRUE(zoom_->LastRot) << c.what;
    EXPECT_LT(engine::Quaternion::Angle(engine::Quaternion::Euler(*zoom_->LastRot), zoom_->GetTransform().Rotation()), 0.01f)
        << c.what;
  }
}

// A pitch read back as 350 is -10: a turn from there goes on from -10, it is not limited to 17 as
// 350 would be.
TEST_F(OrbitTest, APitchReadAs350IsMinus10) {
  zoom_->GetTransform().SetEulerAngles({350, 0, 0});
  ASSERT_NEAR(zoom_->GetTransform().EulerAngles().x, 350, 1e-3f);
  // The first move marks the start; the 150 px down that pass the drag distance turn by 7.5
  // degrees, the next 10 px by 0.5.
  Vector2 p{270, 480};
  run_.PointerDown(p);
  run_.Step();
  for (Vector2 step : {Vector2{0, -2}, Vector2{0, -150}, Vector2{0, -10}}) {
    p = p + step;
    run_.PointerMove(p);
    run_.Step();
    zoom_->OnDrag();
  }
  EXPECT_NEAR(Angles().x, -2, 1e-3f);
}

// The first moving event only marks where the drag began; later ones turn nothing until the
// pointer, taken 10 units in front of the camera, is 1 (squared) unit away from there; from then on
// every event turns the rig by its own movement.
TEST_F(OrbitTest, AShortDragDoesNotTurnTheRig) {
  Drag({270, 480}, {2, 0}, 20);  // 40 px: well under a unit at 10 units' depth
  EXPECT_NEAR(Angles().y, 0, 1e-5f);
  EXPECT_FALSE(zoom_->LastRot);
  // 100 px a step: the second step passes the distance, so of 3 steps 2 turn (2 x 100 x 0.05).
  Drag({270, 480}, {100, 0}, 3);
  EXPECT_NEAR(Angles().y, 10, 1e-3f);
}

// A pinch spreading far leaves the camera exactly at the nearest distance from the pivot, one
// closing far at the farthest, on its own line of sight in both cases.
TEST_F(OrbitTest, APinchStopsAtTheZoomLimits) {
  const Vector3 forward = Camera().Forward();
  const float start = DistanceToPivot();
  ASSERT_GT(start, 4.5f);
  ASSERT_LT(start, 11.5f);
  Pinch(60, 60);
  EXPECT_NEAR(DistanceToPivot(), 4, 1e-3f) << "spread fingers move the camera in";
  Pinch(-30, 60, 2000);
  Pinch(-30, 60, 2000);
  EXPECT_NEAR(DistanceToPivot(), 12, 1e-3f);
  const Vector3 pivot = Camera().Parent()->TransformPoint(zoom_->ZoomIntersectionPLocal);
  const Vector3 to_pivot = (pivot - Camera().Position()).Normalized();
  EXPECT_TRUE(Vector3::Approximately(to_pivot, forward, 1e-4f)) << "the camera left its line of sight";
  EXPECT_TRUE(Vector3::Approximately(Camera().Forward(), forward, 1e-5f));
  ASSERT_TRUE(zoom_->LastCameraPos);
  EXPECT_EQ(*zoom_->LastCameraPos, Camera().LocalPosition());
}

// A limit pair with equal ends blocks its motion: equal zoom limits, no pinch at all; equal pitch
// limits, a diagonal drag only yaws.
TEST_F(OrbitTest, EqualLimitsBlockTheirMotion) {
  auto record = DefaultRecord();
  record.ZoomUpperLimit = record.ZoomLowerLimit = 8;
  record.RotationXUpperLimit = record.RotationXLowerLimit = 5;
  Apply(record);
  EXPECT_TRUE(zoom_->IsBlockZoom);
  const Vector3 before = Camera().LocalPosition();
  Pinch(60, 30);
  EXPECT_EQ(Camera().LocalPosition(), before);
  EXPECT_FALSE(zoom_->LastCameraPos);
  Drag({270, 480}, {10, 10}, 30);
  EXPECT_NEAR(Angles().x, 0, 1e-3f);
  EXPECT_GT(Angles().y, 5);
}

// The reset button takes the view back in half a second and forgets it: the next enabling does
// not animate. The level's finish takes it back but keeps it, and the next enabling restores it
// in half a second, during which the control reports a change (taps are no dashes).
TEST_F(OrbitTest, BackToTheNormalViewForgottenOrRemembered) {
  const Vector3 normal = Camera().LocalPosition();
  EXPECT_EQ(zoom_->StartCameraPos, normal);
  auto turn_and_zoom = [this] {
    Drag({270, 480}, {15, 15}, 30);
    Pinch(20, 10);
  };
  turn_and_zoom();
  const Vector3 rot = *zoom_->LastRot, cam = *zoom_->LastCameraPos;
  ASSERT_GT(Vector3::Distance(cam, normal), 0.5f);

  zoom_->MoveToStartValues(false);
  run_.Step();
  EXPECT_TRUE(zoom_->IsChanging() && zoom_->IsBlock);
  run_.AdvanceSeconds(0.6f);
  EXPECT_TRUE(Vector3::Approximately(Camera().LocalPosition(), normal, 1e-4f));
  EXPECT_LT(engine::Quaternion::Angle(zoom_->GetTransform().Rotation(), engine::Quaternion::Identity()), 0.01f);
  EXPECT_FALSE(zoom_->IsBlock);
  Reenable();
  run_.Step();
  EXPECT_TRUE(zoom_->IsChanging()) << "the remembered view comes back";
  run_.AdvanceSeconds(0.6f);
  EXPECT_FALSE(zoom_->IsChanging());
  EXPECT_TRUE(Vector3::Approximately(Camera().LocalPosition(), cam, 1e-4f));
  EXPECT_LT(engine::Quaternion::Angle(zoom_->GetTransform().Rotation(), engine::Quaternion::Euler(rot)), 0.01f);

  zoom_->MoveToStartValues(true);
  run_.AdvanceSeconds(0.6f);
  EXPECT_FALSE(zoom_->LastRot || zoom_->LastCameraPos);
  Reenable();
  run_.Step();
  EXPECT_FALSE(zoom_->IsChanging()) << "a forgotten view animated back";
  EXPECT_TRUE(Vector3::Approximately(Camera().LocalPosition(), normal, 1e-4f));
  // With nothing remembered the reset does nothing at all.
  zoom_->MoveToStartValues(true);
  EXPECT_FALSE(zoom_->IsBlock);
}

// The start screens put the normal view back at once, also in the middle of the move back, and
// nothing is left claiming a change (which would keep every tap from being a dash).
TEST_F(OrbitTest, ResetZoomRotIsImmediateAndClearsTheMoves) {
  Drag({270, 480}, {15, 15}, 30);
  Pinch(20, 10);
  zoom_->MoveToStartValues(false);
  run_.Step(5);
  zoom_->ResetZoomRot();
  run_.Step();
  EXPECT_FALSE(zoom_->IsChanging());
  EXPECT_FALSE(zoom_->IsBlock);
  EXPECT_EQ(Camera().LocalPosition(), zoom_->StartCameraPos);
  EXPECT_EQ(zoom_->GetTransform().Rotation(), engine::Quaternion::Identity());
  EXPECT_TRUE(zoom_->LastRot && zoom_->LastCameraPos) << "the remembered view stays";
  run_.AdvanceSeconds(0.6f);
  EXPECT_EQ(Camera().LocalPosition(), zoom_->StartCameraPos) << "a stopped move went on";
}

// Switched off by the settings, the control stays off whatever asks for it.
TEST_F(OrbitTest, SwitchedOffBySettingsStaysOff) {
  auto record = DefaultRecord();
  record.AllowCameraRotation = false;
  zoom_->ApplySettings(record);
  EXPECT_TRUE(zoom_->IsTurnedOff());
  EXPECT_FALSE(zoom_->Enabled());
  zoom_->SetEnable(true);
  EXPECT_FALSE(zoom_->Enabled());
  Drag({270, 480}, {15, 15}, 30);
  Pinch(20, 10);
  EXPECT_EQ(zoom_->GetTransform().Rotation(), engine::Quaternion::Identity());
  EXPECT_EQ(Camera().LocalPosition(), zoom_->StartCameraPos);
}

// The pivot is where the camera's line of sight meets the rig's up line; lines that are skew or
// parallel give the origin and false.
TEST(LineLineIntersection, MeetingSkewAndParallelLines) {
  struct Case {
    Vector3 p1, v1, p2, v2;
    bool meets;
    Vector3 at;
  } cases[] = {
      {{0, 7.5f, -10}, {0, -0.5f, 1}, {0, 0, 0}, {0, 1, 0}, true, {0, 2.5f, 0}},
      {{1, 0, 0}, {1, 0, 0}, {0, 3, 0}, {0, -1, 0}, true, {0, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 5}, {0, 0, 1}, false, {0, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Vector3 at{9, 9, 9};
    EXPECT_EQ(CameraZoomRotate::LineLineIntersection(at, c.p1, c.v1, c.p2, c.v2), c.meets);
    EXPECT_TRUE(Vector3::Approximately(at, c.at, 1e-5f)) << at.x << " " << at.y << " " << at.z;
  }
}

}  // namespace
}  // namespace Brannoc
