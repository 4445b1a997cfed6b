// The world takes the level's colours in the real game: the road surface, the camera's background
// around it and the obstacles' hitting pieces follow the pack's world colour scheme, and a level
// with colours of its own blends the road and background to them in 0.8 s.
#include <string>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/course/obstacles_controller.h"
#include "game/level/level_controller.h"
#include "game/scenes/main_scene.h"
#include "game/visuals/camera_ctr.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

using engine::Color;

bool Near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.004f && std::abs(a.g - b.g) < 0.004f && std::abs(a.b - b.b) < 0.004f;
}

class RoadColourTest : public GameFixture {
 protected:
  Color Road() {
    engine::Object* road = engine::Object::Find(MainScene::kRoad);
    auto* surface = road ? road->GetComponentInChildren<engine::MeshRenderer>() : nullptr;
    return surface ? surface->GetSharedMaterial()->GetColor("_BaseColor") : Color::Clear();
  }
  Color Background() {
    auto* rig = Find<CameraCTR>();
    engine::Camera* cam = rig ? rig->MainCamera() : nullptr;
    return cam ? cam->BackgroundColor : Color::Clear();
  }
};

// content/settings/LevelPack_0.json: the pack's scheme is FF6B6B / 4ECDC4, its first level has no
// colours of its own, its third has FFD93D / 6BCB77.
TEST_F(RoadColourTest, RoadBackgroundAndObstaclesFollowTheLevelsScheme) {
  StartGame();
  auto* level = Find<LevelController>();
  auto* course = Find<ObstaclesController>();
  ASSERT_TRUE(level && course);
  const Color pack_road = Color::FromBytes(0x4E, 0xCD, 0xC4), pack_obstacles = Color::FromBytes(0xFF, 0x6B, 0x6B);
  EXPECT_TRUE(Near(Road(), pack_road)) << "the road is the pack's road colour";
  EXPECT_TRUE(Near(Background(), pack_road)) << "and so is what lies around it";
  EXPECT_TRUE(Near(course->ObstMaterial->GetColor("_TintColor"), pack_obstacles));

  level->SetLevelToPlay(0, 2);
  level->PackChangedManually();
  const Color own_road = Color::FromBytes(0x6B, 0xCB, 0x77), own_obstacles = Color::FromBytes(0xFF, 0xD9, 0x3D);
  EXPECT_TRUE(Near(course->ObstMaterial->GetColor("_TintColor"), own_obstacles)) << "new obstacles at once";
  AdvanceSeconds(0.1f);
  EXPECT_FALSE(Near(Road(), pack_road));
  EXPECT_FALSE(Near(Road(), own_road)) << "blending";
  EXPECT_TRUE(Near(Road(), Background()));
  AdvanceSeconds(0.8f);
  EXPECT_TRUE(Near(Road(), own_road));
  EXPECT_TRUE(Near(Background(), own_road));
}

}  // namespace
}  // namespace Brannoc
