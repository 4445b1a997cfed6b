// The singleton base: one registered instance per type, a second one removes itself, Create and
// Destroy, and the instance kept across a scene load.
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/core/a_manager.h"

namespace Brannoc {

// Exercises AManager through two components: KeptManager, which asks to outlive scene loads and
// counts its Init calls, and SceneManagerLike, which overrides nothing. Each test starts a
// HeadlessRunner before it creates objects, then reads the outcome through the static Instance and
// Exist, stepping a frame where removal is deferred. The inits counter is static and outlives a
// test, so a test that reads it must zero it first.
class KeptManager : public AManager<KeptManager> {
  BRANNOC_COMPONENT(KeptManager)
 public:
  bool DontDOnLoad() const override { return true; }
  void Init() override {
    ++inits;
    AManager<KeptManager>::Init();
  }
  static inline int inits = 0;
};
BRANNOC_REGISTER_COMPONENT(KeptManager) {}

class SceneManagerLike : public AManager<SceneManagerLike> {
  BRANNOC_COMPONENT(SceneManagerLike)
};
BRANNOC_REGISTER_COMPONENT(SceneManagerLike) {}

namespace {

TEST(AManagerTest, TheFirstInstanceRegistersAndASecondOneDestroysItsObjectAtTheEndOfTheFrame) {
  engine::HeadlessRunner run;
  KeptManager::inits = 0;
  engine::Object* first = engine::Object::Create("First");
  KeptManager* registered = first->AddComponent<KeptManager>();
  engine::Object* second = engine::Object::Create("Second");
  KeptManager* newcomer = second->AddComponent<KeptManager>();
  EXPECT_EQ(KeptManager::Instance(), registered);
  EXPECT_TRUE(registered->IsInitialized());
  EXPECT_FALSE(newcomer->IsInitialized());
  EXPECT_EQ(KeptManager::inits, 1);
  // Taken while the object is still alive: after the step the raw pointers may dangle, while this
  // reference can still be tested and reads as false.
  engine::Ref<engine::Object> newcomer_object = second;
  EXPECT_FALSE(second->IsDestroyed());  // at the end of the frame
  run.Step();
  EXPECT_FALSE(newcomer_object);
  EXPECT_EQ(engine::Object::Find("Second"), nullptr);
  EXPECT_EQ(KeptManager::Instance(), registered);
}

TEST(AManagerTest, InstanceCreatesAnObjectNamedAfterTheTypeWhenNoneIsRegistered) {
  engine::HeadlessRunner run;
  // Must come before Instance(), which would itself create the manager.
  EXPECT_FALSE(SceneManagerLike::Exist());
  SceneManagerLike* made = SceneManagerLike::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(SceneManagerLike::Exist());
  EXPECT_EQ(made->GetObject().Name(), "SceneManagerLike");
  EXPECT_EQ(SceneManagerLike::Instance(), made);
}

TEST(AManagerTest, DestroyClearsTheRegistrationAtOnceOrAtTheEndOfTheFrame) {
  engine::HeadlessRunner run;
  SceneManagerLike::Create();
  SceneManagerLike::Destroy(true);
  EXPECT_FALSE(SceneManagerLike::Exist());
  EXPECT_EQ(engine::Object::Find("SceneManagerLike"), nullptr);

  SceneManagerLike* later = SceneManagerLike::Create();
  // Fetched before Destroy(false), because afterwards Instance() would make a new manager instead
  // of returning this one.
  engine::Object* object = &later->GetObject();
  SceneManagerLike::Destroy(false);
  EXPECT_FALSE(SceneManagerLike::Exist());
  EXPECT_FALSE(object->IsDestroyed());
  run.Step();
  EXPECT_EQ(engine::Object::Find("SceneManagerLike"), nullptr);
  // A new one can register afterwards.
  EXPECT_NE(SceneManagerLike::Instance(), nullptr);
}

TEST(AManagerTest, AKeptInstanceSurvivesASceneLoadAndAnotherDoesNot) {
  // The scene's setup is empty, so it cannot create a manager itself and hide the loss of the old
  // one.
  engine::SceneManager::Register("AManagerTestScene", [] {});
  engine::HeadlessRunner run;
  KeptManager* kept = KeptManager::Create();
  SceneManagerLike* plain = SceneManagerLike::Create();
  (void)plain;
  run.LoadScene("AManagerTestScene");
  // Exist() is asked first, since Instance() would fill a gap with a replacement; the pointer
  // comparison then shows it is the same component.
  EXPECT_TRUE(KeptManager::Exist());
  EXPECT_EQ(KeptManager::Instance(), kept);
  EXPECT_FALSE(SceneManagerLike::Exist());
}

}  // namespace
}  // namespace Brannoc
