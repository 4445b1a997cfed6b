/*
 * Two components for trying things in a scene: one sets up the obstacles placed under its own
 * object, with no course builder involved, and the other feeds a material new effect values on a
 * mouse click. Both prepare in Start; only the second goes on working each frame.
 */
#include "game/course/test_obstacles.h"

#include "engine/input/input.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/course/obstacle.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(TestObstacles) { r.Field("BasicSpeed", &TestObstacles::BasicSpeed); }

BRANNOC_REGISTER_COMPONENT(TEMP_AppearTest) {
  r.Field("Distance", &TEMP_AppearTest::Distance);
  r.Field("AppearTime", &TEMP_AppearTest::AppearTime);
  r.Field("Rotation", &TEMP_AppearTest::Rotation);
  r.Field("SpeedAxisProjection", &TEMP_AppearTest::SpeedAxisProjection);
}

void TestObstacles::Start() {
  for (engine::Transform* child : GetTransform().Children()) {
    auto* obstacle = child->GetObject().GetComponent<Obstacle>();
    if (!obstacle) continue;
    // The child is inactive during setup, so that when it is enabled again below it already has
    // its speed and may move.
    child->GetObject().SetActive(false);
    obstacle->SetCanMove(true);
    obstacle->Init(BrannocTypeDefs::Settings::ObstacleInfo("Name", BasicSpeed));
    child->GetObject().SetActive(true);
  }
}

void TEMP_AppearTest::Start() {
  if (auto* renderer = GetComponent<engine::MeshRenderer>()) material_ = renderer->GetMaterial();
}

void TEMP_AppearTest::Update() {
  // The release is reported for one frame, so each click writes the values once.
  if (!material_ || !engine::Input::GetMouseButtonUp(0)) return;
  material_->SetFloat("_StartTime", engine::Time::TimeSinceLevelLoad());
  // The fields are sent again at each click, so a changed value shows from the next click on.
  material_->SetFloat("_Distance", Distance);
  material_->SetFloat("_AppearTime", AppearTime);
  material_->SetFloat("_RotationAngle", Rotation);
  material_->SetVector("_SpeedAxisProjection", {SpeedAxisProjection.x, SpeedAxisProjection.y, SpeedAxisProjection.z, 0});
}

}  // namespace Brannoc
