// The pooled effects of the main scene, in the whole game headless: each effect goes back to its
// pool once it has played, so the pool lends the same few copies for ever; the win effect only
// switches itself off (the level controller hands it back); the screen crack's life and fade; the
// near-miss word; and a pool whose template is missing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/app/headless_runner.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "engine/ui/text.h"
#include "game/content/assets_manager.h"
#include "game/content/locale_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/course/pool_extension_methods.h"
#include "game/course/the_object_pool.h"
#include "game/scenes/main_scene.h"
#include "game/visuals/exclamation_vfx.h"
#include "game/visuals/vfx_crack_sprite.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

namespace Tags = Constants::VFXUIDs;

class EffectsPoolTest : public GameFixture {
 protected:
  void SetUp() override {
    StartGame();
    pool_ = TheObjectPool::Instance();
    ASSERT_TRUE(pool_);
  }
  GOPool& Live(const std::string& tag) { return pool_->PoolDict.at(tag); }
  size_t Available(const std::string& tag) {
    size_t n = 0;
    for (const auto& ref : Live(tag).AvailableObjects)
      if (ref) ++n;
    return n;
  }
  int PoolChildren() const { return TheObjectPool::GetTransform()->ChildCount(); }

  TheObjectPool* pool_ = nullptr;
};

// Every particle effect, lent many times in a row (faster than it plays, and with pauses), is
// back in its pool once it has played: the pool ends with all its copies available and no more
// copies than it started with.
TEST_F(EffectsPoolTest, ParticleEffectsComeBackAndThePoolDoesNotGrow) {
  const int children = PoolChildren();
  for (const char* tag : {Tags::ObstacleCollision, Tags::FeverFull}) {
    ASSERT_EQ(Available(tag), size_t(MainScene::kPoolSize)) << tag;
    for (int hit = 0; hit < 40; ++hit) {
      engine::Object* fx = TheObjectPool::Get(tag, {0, 1, float(hit)}, engine::Quaternion::Identity());
      ASSERT_TRUE(fx) << tag << " hit " << hit;
      EXPECT_TRUE(fx->ActiveSelf());
      EXPECT_TRUE(fx->GetComponent<engine::ParticleSystem>()->IsPlaying()) << tag;
      AdvanceSeconds(hit % 5 == 4 ? 1.5f : 0.2f);
    }
    AdvanceSeconds(1.5f);
    EXPECT_EQ(Available(tag), size_t(MainScene::kPoolSize)) << tag << ": a copy was never handed back";
    for (const auto& ref : Live(tag).ObjectsInUse) EXPECT_FALSE(ref) << tag << " still in use";
  }
  EXPECT_EQ(PoolChildren(), children) << "the pool grew";
}

// The win effect plays, then only switches itself off: it stays lent to the level controller,
// which hands it back when the player leaves the finish panel.
TEST_F(EffectsPoolTest, TheWinEffectSwitchesOffAndWaitsToBeHandedBack) {
  engine::Object* fx = TheObjectPool::Get(Tags::Win, {0, 0, 10}, engine::Quaternion::Identity());
  ASSERT_TRUE(fx);
  AdvanceSeconds(1);
  EXPECT_TRUE(fx->ActiveSelf()) << "the confetti stopped early";
  AdvanceSeconds(2);
  EXPECT_FALSE(fx->ActiveSelf());
  EXPECT_EQ(Available(Tags::Win), size_t(MainScene::kPoolSize - 1));
  PoolDestroy(fx);
  EXPECT_EQ(Available(Tags::Win), size_t(MainScene::kPoolSize));
}

// The screen crack with its defaults: fully opaque for 1 s, fading for the next second in 0.05 s
// steps, then back in the pool; with a fade longer than its life it goes back at once.
TEST_F(EffectsPoolTest, TheCrackStaysFadesAndGoesBack) {
  engine::Object* fx = TheObjectPool::Get(Tags::GlassCrack, {0, 2, -5}, engine::Quaternion::Identity());
  ASSERT_TRUE(fx);
  auto* crack = fx->GetComponent<VFXCrackSprite>();
  auto* sprite = fx->GetComponent<engine::SpriteRenderer>();
  ASSERT_TRUE(crack && sprite);
  ASSERT_TRUE(sprite->SpriteAsset) << "no crack picture";
  const float alpha = crack->InitialColor.a;
  EXPECT_EQ(sprite->SpriteColor.a, alpha);
  const float scale = fx->GetTransform().LocalScale().x;
  EXPECT_GE(scale, 0.8f);
  EXPECT_LE(scale, 1.5f);
  AdvanceSeconds(0.95f);
  EXPECT_EQ(sprite->SpriteColor.a, alpha) << "faded before its last second";
  AdvanceSeconds(0.55f);
  EXPECT_NEAR(sprite->SpriteColor.a, alpha - 0.5f, 0.06f);
  EXPECT_TRUE(fx->ActiveSelf());
  AdvanceSeconds(0.6f);
  EXPECT_FALSE(fx->ActiveSelf());
  EXPECT_EQ(Available(Tags::GlassCrack), size_t(MainScene::kPoolSize));

  for (const auto& ref : Live(Tags::GlassCrack).AvailableObjects) ref->GetComponent<VFXCrackSprite>()->FadeoutTime = 3;
  engine::Object* quick = TheObjectPool::Get(Tags::GlassCrack, {0, 2, -5}, engine::Quaternion::Identity());
  ASSERT_TRUE(quick);
  Step();
  EXPECT_FALSE(quick->ActiveSelf());
  EXPECT_EQ(Available(Tags::GlassCrack), size_t(MainScene::kPoolSize));
}

// The near-miss sign shows one of the comma-separated words of its localised text, read at its
// first showing; of eight words only the first six ever appear.
TEST_F(EffectsPoolTest, TheNearMissWordIsOneOfTheFirstSix) {
  LocaleManager* locale = Game::Instance()->LocaleManager.Get();
  ASSERT_TRUE(locale && locale->CurrentLocaleDictionary);
  (*locale->CurrentLocaleDictionary)["SID_UI_EXCLAMATION"] = "One,Two,Three,Four,Five,Six,Seven,Eight";
  AssetsManager* assets = Game::Instance()->AssetsManager.Get();
  ASSERT_TRUE(assets);
  auto t = assets->GetGeneralTemplate("main_VFX_UI_Exclamation");
  ASSERT_TRUE(t);
  engine::Object* sign = engine::Instantiate(*t);
  auto* label = sign->GetComponent<engine::Text>();
  std::set<std::string> shown;
  for (int i = 0; i < 120; ++i) {
    shown.insert(label->GetText());
    sign->SetActive(false);
    sign->SetActive(true);
  }
  EXPECT_EQ(shown, (std::set<std::string>{"One", "Two", "Three", "Four", "Five", "Six"}));
}

// A pool whose template could not be found gives nothing, quietly, however often it is asked: the
// scene logged the missing template once when it was built.
TEST(MissingEffectTemplate, ThePoolGivesNothingQuietly) {
  engine::HeadlessRunner run;
  engine::LogCapture log;
  engine::Object* holder = engine::Object::Create("ObjectPool");
  holder->SetActive(false);
  auto* pool = holder->AddComponent<TheObjectPool>();
  pool->Pools.push_back({Tags::Win, nullptr, MainScene::kPoolSize, ResizePolicy::REUSE});
  holder->SetActive(true);
  run.Step();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(TheObjectPool::Get(Tags::Win, {}, engine::Quaternion::Identity()), nullptr);
  run.Step();
  EXPECT_TRUE(log.Lines(engine::LogLevel::ERROR).empty());
}

}  // namespace
}  // namespace Brannoc
