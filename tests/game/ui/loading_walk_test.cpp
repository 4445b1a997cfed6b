// The loading scene's screen on the real start-up: the walk follows the progress the start-up
// sets, the door and the walker close in on the mark, and the loading screen stays at least its
// minimum time before "Main" is loaded.
#include <cmath>

#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/scenes/loading_scene.h"
#include "game/ui/loading_screen.h"
#include "game/ui/start_loader_walk.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

class LoadingWalkTest : public GameFixture {};

float DistanceX(engine::Object& o, engine::Transform& aim) { return std::fabs(aim.Position().x - o.GetTransform().Position().x); }

TEST_F(LoadingWalkTest, TheWalkFollowsTheStartUpAndTheScreenStaysItsMinimumTime) {
  StartApp();
  Step();
  StartLoaderWalk* walk = Find<StartLoaderWalk>();
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->MinWalkTime, 3);
  ASSERT_TRUE(walk->Door && walk->Walker && walk->Aim);
  // The terms panel of a first start hangs under the loading screen's canvas.
  ASSERT_TRUE(Game::Exist());
  EXPECT_EQ(Game::Instance()->UI->MainCanvas()->GetObject().Name(), LoadingScreen::kCanvas);

  engine::Transform& aim = *walk->Aim.Get();
  float door = DistanceX(*walk->Door, aim), walker = DistanceX(*walk->Walker, aim);
  ASSERT_TRUE(StepUntil([walk] { return walk->AimProgress == 1; }, 600)) << "the start-up did not reach progress 1";
  const float done_at = engine::Time::TimeSinceLevelLoad();
  EXPECT_LT(DistanceX(*walk->Door, aim), door);
  EXPECT_LT(DistanceX(*walk->Walker, aim), walker);
  EXPECT_LT(done_at, 3) << "the start-up itself is quick; the screen waits for the rest";

  // At progress 1 each frame takes a tenth of the distance left: within a pixel in a second.
  Step(60);
  EXPECT_EQ(ActiveSceneName(), Constants::Scenes::LoadingScene);
  EXPECT_LT(DistanceX(*walk->Walker, aim), 1.0f);

  // A first start asks for the terms once the screen has stayed its minimum time: three seconds of
  // the loading scene's time, to the frame (1/60 s); "Main" follows the player's acceptance.
  auto asked = [this] {
    GameStarter* starter = Find<GameStarter>();
    return starter && starter->WaitingForTerms();
  };
  ASSERT_TRUE(StepUntil([&] { return asked() || ActiveSceneName() == Constants::Scenes::MainScene; }, 600));
  ASSERT_TRUE(asked()) << "a first start went on without the terms";
  EXPECT_GE(Frame(), 180);
  EXPECT_LE(Frame(), 184);
  ASSERT_TRUE(AcceptTermsIfAsked());
  ASSERT_TRUE(StepUntil([this] { return ActiveSceneName() == Constants::Scenes::MainScene; }, 600));

  // A later start has no terms to wait for: "Main" after the same three seconds.
  StopApp();
  StartApp();
  ASSERT_TRUE(StepUntil([this] { return ActiveSceneName() == Constants::Scenes::MainScene; }, 600));
  EXPECT_GE(Frame(), 180);
  EXPECT_LE(Frame(), 184);
}

}  // namespace
}  // namespace Brannoc
