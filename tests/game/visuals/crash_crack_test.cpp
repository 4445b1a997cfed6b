// A crash in the whole game headless: the hero's ragdoll flies at the screen and cracks it; the
// crack is drawn in front of the camera, where the player sees it, and goes back to its pool.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/core/constants.h"
#include "game/course/the_object_pool.h"
#include "game/visuals/camera_ctr.h"
#include "tests/game/visuals/visuals_game_fixture.h"

namespace Brannoc {
namespace {

class CrashCrackTest : public Testing::VisualsGameTest {
 protected:
  engine::Object* ShownCrack() const {
    for (const auto& ref : TheObjectPool::Instance()->PoolDict.at(Constants::VFXUIDs::GlassCrack).ObjectsInUse)
      if (PoolObject* copy = ref.Get(); copy && copy->GetObject().ActiveInHierarchy()) return &copy->GetObject();
    return nullptr;
  }
};

TEST_F(CrashCrackTest, TheRagdollCracksTheScreenInView) {
  ASSERT_NO_FATAL_FAILURE(StartLevel());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  // Dashes into a blocked way until one hits.
  for (int i = 0; i < 20 && level_->CurrentGameState == GameState::GAME; ++i) {
    if (!StepUntil([this] { return (HeroTakesTaps() && !HeroPathClear()) || level_->CurrentGameState != GameState::GAME; }, 1200)) break;
    if (level_->CurrentGameState != GameState::GAME) break;
    TapCentre();
    Step();
    ASSERT_TRUE(StepUntil([this] { return !Hero()->IsMoving; }, 2000));
  }
  ASSERT_EQ(level_->CurrentGameState, GameState::GAME_OVER);
  ASSERT_TRUE(StepUntil([this] { return ShownCrack() != nullptr; }, 400)) << "the screen never cracked";
  engine::Object* crack = ShownCrack();
  engine::Camera* camera = level_->CameraCTR->MainCamera();
  ASSERT_TRUE(camera);
  const engine::Vector3 v = camera->WorldToViewportPoint(crack->GetTransform().Position());
  EXPECT_GT(v.z, camera->NearClipPlane) << "the crack is behind the camera";
  EXPECT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1) << "the crack is off the screen at " << v.x << ", " << v.y;
  EXPECT_TRUE(crack->GetComponent<engine::SpriteRenderer>()->SpriteAsset);
  ASSERT_TRUE(StepUntil([this] { return ShownCrack() == nullptr; }, 200)) << "the crack stayed";
}

}  // namespace
}  // namespace Brannoc
