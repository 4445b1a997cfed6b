// The course in the real game: "Loading" runs into "Main" on the packaged content, and the first
// tap on the start overlay builds the first level of the first pack from its record and the
// packaged "obstacles" bundle, obstacle after obstacle 28 apart from z 16.
#include <string>
#include <vector>

#include "game/course/obstacles_controller.h"
#include "game/course/the_object_pool.h"
#include "game/core/constants.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

class CourseInGameTest : public GameFixture {};

TEST_F(CourseInGameTest, FirstTapBuildsTheFirstLevelFromThePackage) {
  StartGame();
  auto* course = Find<ObstaclesController>();
  ASSERT_NE(course, nullptr);
  EXPECT_FALSE(course->ObstaclesOnSceneList.has_value()) << "no course before the first tap";
  ASSERT_TRUE(StepUntil([] { return TheObjectPool::Exist(); }, 60));
  AdvanceSeconds(1.5f);  // the loading cover fades out
  TapCentre();
  ASSERT_TRUE(StepUntil([&] { return course->ObstaclesOnSceneList && !course->IsLoading(); }, 600));
  // The first level of content/settings/LevelPack_0.json.
  const std::vector<std::string> names = {"Hammer", "Hammer", "Gate", "Hammer", "Gate", "Pendulum"};
  ASSERT_EQ(course->ObstaclesOnSceneList->size(), names.size());
  EXPECT_EQ(course->NumObstaclesInLevel(), int(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    Obstacle* o = (*course->ObstaclesOnSceneList)[i].Get();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetObject().Name(), names[i]) << "made from the bundle's template, not the default";
    EXPECT_EQ(o->ObInfo.Name, names[i]);
    EXPECT_FLOAT_EQ(o->GetTransform().Position().z, 16 + 28.0f * float(i));
    EXPECT_EQ(o->GetObject().ActiveSelf(), i <= 4);
  }
  EXPECT_FALSE(Log().ContainsSubstring("[ERROR]")) << ::testing::PrintToString(LogLines());
}

}  // namespace
}  // namespace Brannoc
