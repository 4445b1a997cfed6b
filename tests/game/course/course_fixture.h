// The course tests' fixture: the real engine headless (1/60 s frames) and the real "obstacles"
// bundle, packed from content/bundles/obstacles and opened the way the game opens its bundles.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/time/time.h"
#include "game/content/data/records/obstacle_info.h"
#include "game/course/obstacle.h"
#include "tests/support/temp_folder.h"

namespace Brannoc {

inline std::string SourceDir() {
  const char* dir = std::getenv("BRANNOC_SOURCE_DIR");
  return dir ? dir : BRANNOC_SOURCE_DIR;
}

// The kinds of obstacle template the bundle holds, one each at least.
inline const std::vector<std::string>& ObstacleTemplateNames() {
  static const std::vector<std::string> names = {"Spinner", "Hammer", "Pendulum", "Gate",    "Slider",
                                                  "Pistons", "Roller", "Crusher",  "Barrier", "Fan",
                                                  "Turnstile", "Stompers", "TwinAxes", "Tumbler"};
  return names;
}

inline BrannocTypeDefs::Settings::ObstacleInfo Info(const std::string& name, float speed = 1, float delay = 0) {
  BrannocTypeDefs::Settings::ObstacleInfo info(name, speed);
  info.Bundle = "obstacles";
  info.Delay = delay;
  return info;
}

class CourseFixture : public ::testing::Test {
 protected:
  explicit CourseFixture(engine::HeadlessOptions options = {}) : run_(options) {
    std::string file = (folder_.Path() / "obstacles").string();
    auto packed = engine::PackFolder(SourceDir() + "/content/bundles/obstacles", file);
    EXPECT_TRUE(packed.Ok()) << packed.Error();
    bundle_ = engine::AssetBundle::LoadFromFile(file, "obstacles");
    EXPECT_TRUE(bundle_) << "the obstacles bundle does not open";
  }

  std::shared_ptr<engine::Template> TemplateOf(const std::string& name) {
    if (!bundle_) return nullptr;
    return bundle_->Load<engine::Template>(name + ".json");
  }

  // A copy of the bundle's template on the road at z, initialised from a level entry.
  Obstacle* Place(const std::string& name, float z = 0, float speed = 1, float delay = 0) {
    auto t = TemplateOf(name);
    if (!t) {
      ADD_FAILURE() << "no template " << name;
      return nullptr;
    }
    engine::Object* o = engine::Instantiate(*t);
    o->GetTransform().SetPosition({0, 0, z});
    auto* obstacle = o->GetComponent<Obstacle>();
    if (!obstacle) {
      ADD_FAILURE() << name << " has no Obstacle on its root";
      return nullptr;
    }
    obstacle->Init(Info(name, speed, delay));
    return obstacle;
  }

  void Step(int frames = 1) { run_.Step(frames); }
  // Frames for `seconds` of 1/60 s frames, rounded to the nearest frame.
  void Seconds(float seconds) { Step(int(seconds * 60 + 0.5f)); }

  Brannoc::Testing::TempFolder folder_;
  engine::HeadlessRunner run_;
  std::shared_ptr<engine::AssetBundle> bundle_;
};

}  // namespace Brannoc
