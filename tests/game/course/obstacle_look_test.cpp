// How the obstacle templates read on the road: what hits wears the level's obstacle colour, what is
// only drawn keeps its plain look and stays out of the hero's way, and every template the level
// designers are given loads and can end a run.
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "course_fixture.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/course/basic_obstacle.h"

namespace Brannoc {
namespace {

using engine::Vector3;

class ObstacleLook : public CourseFixture {};

// The space the hero's body takes as it dashes down the middle of the road (a little wider than
// its capsule), above a thin layer of things flat on the road (rails, base plates).
bool CrossesTheHerosPath(const engine::Bounds& b) {
  return b.Max().x > -0.7f && b.Min().x < 0.7f && b.Max().y > 0.12f && b.Min().y < 2.2f;
}

bool UnderAMovingPart(const engine::Object& o) {
  for (const engine::Transform* t = &o.GetTransform(); t; t = t->Parent())
    if (t->GetObject().GetComponent<BasicObstacle>()) return true;
  return false;
}

// Each template: it loads with an Obstacle on its root, it has hitting pieces (colliders on drawn
// pieces), the course material goes to exactly those, and the drawn-only pieces keep their own
// material and, when they stand still, keep clear of the hero's path.
TEST_F(ObstacleLook, HittingPiecesTakeTheCourseColourPlainOnesKeepTheirsAndStayOffThePath) {
  auto course = engine::Material::Create("Lit", "Course");
  course->SetColor("_TintColor", engine::Color::FromBytes(0xFF, 0x6B, 0x6B));
  for (const std::string& name : ObstacleTemplateNames()) {
    SCOPED_TRACE(name);
    Obstacle* o = Place(name);
    ASSERT_NE(o, nullptr);
    o->SetMaterial(course);
    int hitting = 0, plain = 0;
    for (const engine::Ref<engine::MeshRenderer>& ref : o->MeshRndrers) {
      engine::MeshRenderer* r = ref.Get();
      ASSERT_NE(r, nullptr);
      SCOPED_TRACE(r->GetObject().Name());
      engine::Collider* c = r->GetObject().GetComponent<engine::Collider>();
      if (c) {
        ++hitting;
        EXPECT_TRUE(c->Enabled());
        EXPECT_EQ(r->GetSharedMaterial(), course) << "a hitting piece wears the level's colour";
        EXPECT_TRUE(r->CastShadow);
        continue;
      }
      ++plain;
      EXPECT_NE(r->GetSharedMaterial(), course) << "a drawn-only piece keeps its plain look";
      for (const char* builtin : {"Cube", "Sphere", "Cylinder", "Capsule"})
        EXPECT_NE(r->MeshAsset, engine::Mesh::Builtin(builtin))
            << "plain pieces use the bundle's plain meshes, not the built-in ones hitting pieces use";
      if (!UnderAMovingPart(r->GetObject())) {
        EXPECT_FALSE(CrossesTheHerosPath(r->WorldBounds())) << "a harmless piece stands in the hero's way";
      }
    }
    EXPECT_GT(hitting, 0) << "something on it ends a run";
    EXPECT_GT(plain, 0) << "it has harmless, plain parts";
    engine::DestroyImmediate(&o->GetObject());
  }
}

// Every template the shipped level packs name is in the bundle (a renamed template would turn
// every entry of it into the fallback obstacle).
TEST_F(ObstacleLook, EveryTemplateTheLevelPacksNameIsInTheBundle) {
  std::ifstream file(SourceDir() + "/content/settings/LevelPack_0.json");
  ASSERT_TRUE(file);
  nlohmann::json pack = nlohmann::json::parse(file);
  int named = 0;
  for (const auto& level : pack.at("Levels"))
    for (const auto& entry : level.at("ObstacleList")) {
      if (entry.at("Bundle") != "obstacles") continue;
      const std::string name = entry.at("Name");
      SCOPED_TRACE(name);
      EXPECT_NE(TemplateOf(name), nullptr);
      ++named;
    }
  EXPECT_GT(named, 0);
}

}  // namespace
}  // namespace Brannoc
