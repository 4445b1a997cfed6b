// Random levels draw their obstacles from the obstacle bundles: only its templates, never the
// meshes the templates share or the bundle's notes, so every drawn entry builds its own obstacle
// rather than the fallback one.
#include <set>
#include <string>

#include "course_fixture.h"
#include "engine/assets/asset_loaders.h"
#include "engine/core/random.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/content/streaming_assets_handler.h"
#include "game/core/game.h"
#include "game/course/obstacles_controller.h"

namespace Brannoc {
namespace {

using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;

class RandomTemplatesTest : public CourseFixture {
 protected:
  RandomTemplatesTest() {
    engine::Object* managers = engine::Object::Create("Game");
    game_ = managers->AddComponent<Game>();
    auto* assets = managers->AddComponent<AssetsManager>();
    assets->StreamingAssetsHandler = managers->AddComponent<StreamingAssetsHandler>();
    assets->AddNewBundle("obstacles", bundle_);
    auto* config = managers->AddComponent<ConfigManager>();
    game_->AssetsManager = assets;
    game_->ConfigManager = config;
    config->ResSettingsInfo = std::make_shared<ResourcesSettingsMd5Info>();
    config->ResSettingsInfo->BundlesList = CommonTypes::MakeList<CommonTypes::Text>({"obstacles"});
    controller_ = engine::Object::Create("ObstaclesController")->AddComponent<ObstaclesController>();
  }
  ~RandomTemplatesTest() override { Game::Destroy(true); }

  Game* game_ = nullptr;
  ObstaclesController* controller_ = nullptr;
};

TEST_F(RandomTemplatesTest, OnlyTemplatesAreDrawn) {
  // The bundle holds more than templates (else the test shows nothing).
  int others = 0;
  for (const std::string& name : bundle_->AssetNames())
    if (engine::KindOfAssetName(name) != engine::AssetKind::TEMPLATE) ++others;
  ASSERT_GT(others, 0);

  engine::Random::InitState(3);
  std::set<std::string> drawn;
  for (int level_number = 0; level_number < 30; ++level_number) {
    std::shared_ptr<LevelInfo> level;
    std::shared_ptr<LevelPack> pack;
    controller_->SetRandomLevelParams(level, pack);
    ASSERT_TRUE(level && level->ObstacleList);
    for (const auto& entry : *level->ObstacleList) drawn.insert(*entry->Name);
  }
  EXPECT_GE(drawn.size(), 10u) << "the draws reach most of the templates";
  for (const std::string& name : drawn) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine::KindOfAssetName(name), engine::AssetKind::TEMPLATE);
    auto t = bundle_->Load<engine::Template>(name);
    ASSERT_TRUE(t);
    engine::Object* o = engine::Instantiate(*t);
    EXPECT_NE(o->GetComponent<Obstacle>(), nullptr);
    engine::DestroyImmediate(o);
  }
}

}  // namespace
}  // namespace Brannoc
