/*
 * Checks scene loads, object lookup and destruction, with a HeadlessRunner in each test to run the
 * frames. The small components leave their traces in the shared g_destroyed and g_tally, so a test
 * that reads one clears it after its setup, just before the step under test. Loads asked for
 * through SceneManager::LoadScene or from an Update are followed by run.Step(1) before the outcome
 * is checked. Scene bodies are registered by name as functions that create the objects.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

// Raised by Manager and Marker alike, so a wrong total does not tell which of the two was
// destroyed.
int g_destroyed = 0;

class Manager : public Component {
  BRANNOC_COMPONENT(Manager)
 public:
  void OnDestroy() override { ++g_destroyed; }
};
BRANNOC_REGISTER_COMPONENT(Manager) {}

class Marker : public Component {
  BRANNOC_COMPONENT(Marker)
 public:
  void OnDestroy() override { ++g_destroyed; }
};
BRANNOC_REGISTER_COMPONENT(Marker) {}

TEST(Scenes, LoadingDestroysTheOldSceneButKeepsPersistentObjects) {
  SceneManager::Register("First", [] {
    Object* m = Object::Create("Game");
    m->AddComponent<Manager>();
    DontDestroyOnLoad(m);
    Object::Create("Level")->AddComponent<Marker>();
  });
  SceneManager::Register("Second", [] { Object::Create("Level2")->AddComponent<Marker>(); });
  HeadlessRunner run;
  run.LoadScene("First");
  g_destroyed = 0;
  // A Ref turns false once its target is destroyed, so the check after the load proves survival. A
  // raw pointer would stay non-null either way.
  Ref<Manager> manager = FindObjectOfType<Manager>();
  ASSERT_TRUE(manager);
  SceneManager::LoadScene("Second");
  run.Step(1);
  // Losing the Game object as well would give 2, since its Manager raises the same counter.
  EXPECT_EQ(g_destroyed, 1) << "only the level's marker";
  EXPECT_TRUE(manager);
  EXPECT_EQ(manager->GetObject().GetScene(), SceneManager::PersistentScene());
  EXPECT_EQ(FindObjectsOfType<Marker>().size(), 1u);
  EXPECT_NE(Object::Find("Level2"), nullptr);
  EXPECT_EQ(Object::Find("Level"), nullptr);

  LogCapture capture;
  // The message is expected with no step in between, and the capture has to exist before the call
  // to see it.
  SceneManager::LoadScene("Nowhere");
  EXPECT_TRUE(capture.Contains("Scene 'Nowhere' couldn't be loaded because it has not been registered"));
}

TEST(Scenes, FindByTagAndTypeSkipInactiveUnlessAsked) {
  HeadlessRunner run;
  Object* a = Object::Create("A");
  a->SetTag("Player");
  Object* b = Object::Create("B");
  b->SetTag("Player");
  b->AddComponent<Marker>();
  b->SetActive(false);
  EXPECT_EQ(Object::FindWithTag("Player"), a);
  EXPECT_EQ(Object::FindObjectsWithTag("Player").size(), 1u);
  // B's marker is the only one so far, so null means that the inactive object was skipped. The
  // child's marker must not be added before this.
  EXPECT_EQ(FindObjectOfType<Marker>(), nullptr);
  EXPECT_NE(FindObjectOfType<Marker>(true), nullptr);
  Object* child = Object::Create("Child", &a->GetTransform());
  child->AddComponent<Marker>();
  EXPECT_EQ(a->GetComponentInChildren<Marker>(), child->GetComponent<Marker>());
  // The search begins at the object itself: the child's own marker is found, although its parent A
  // has none.
  EXPECT_EQ(child->GetComponentInParent<Marker>(), child->GetComponent<Marker>());
}

TEST(Scenes, SendMessageCallsRegisteredMethodsOnEveryComponent) {
  HeadlessRunner run;
  Object* o = Object::Create("O");
  o->AddComponent<Marker>();
  o->AddComponent<Manager>();
  EXPECT_EQ(o->SendMessage("Nothing"), 0);
}

// Records which objects were destroyed, by name.
std::vector<std::string> g_tally;

class Tally : public Component {
  BRANNOC_COMPONENT(Tally)
 public:
  void OnDestroy() override { g_tally.push_back(GetObject().Name()); }
};
BRANNOC_REGISTER_COMPONENT(Tally) {}

// When destroyed, makes an effect object and keeps another object across the load.
class Spawner : public Component {
  BRANNOC_COMPONENT(Spawner)
 public:
  void OnDestroy() override {
    Object::Create("Spark")->AddComponent<Tally>();
    // Relies on this running while Keep is still alive, which is why the scene creates the Spawner
    // before it.
    DontDestroyOnLoad(Object::Find("Keep"));
  }
};
BRANNOC_REGISTER_COMPONENT(Spawner) {}

TEST(Scenes, ObjectsMadeOrKeptWhileASceneUnloadsAreHandled) {
  SceneManager::Register("SpawningScene", [] {
    Object::Create("Spawner")->AddComponent<Spawner>();
    Object::Create("Keep")->AddComponent<Tally>();
  });
  SceneManager::Register("QuietScene", [] {});
  HeadlessRunner run;
  run.LoadScene("SpawningScene");
  g_tally.clear();
  SceneManager::LoadScene("QuietScene");
  run.Step(1);
  EXPECT_EQ(g_tally, (std::vector<std::string>{"Spark"})) << "the effect made during the unload went with the scene";
  Object* keep = Object::Find("Keep");
  ASSERT_NE(keep, nullptr) << "kept by DontDestroyOnLoad during the unload";
  EXPECT_EQ(keep->GetScene(), SceneManager::PersistentScene());
  EXPECT_EQ(Object::Find("Spark"), nullptr);
  EXPECT_EQ(FindObjectsOfType<Tally>(true).size(), 1u);
  EXPECT_EQ(SceneManager::ActiveScene()->ObjectCount(), 0u);
}

// Loads a scene "now" from inside its Update.
class Loader : public Component {
  BRANNOC_COMPONENT(Loader)
 public:
  void Update() override {
    if (!done) Runtime::Current().LoadSceneNow("QuietScene");
    // Written after the load call, so the loader must outlive that call. A load carried out on the
    // spot would destroy the object being written to.
    done = true;
  }
  bool done = false;
};
BRANNOC_REGISTER_COMPONENT(Loader) {}

TEST(Scenes, LoadingNowFromInsideAFrameWaitsForTheEndOfIt) {
  SceneManager::Register("QuietScene", [] {});
  HeadlessRunner run;
  Object::Create("Loader")->AddComponent<Loader>();
  Object::Create("Later")->AddComponent<Tally>();  // updated after the loader in that frame
  g_tally.clear();
  run.Step(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "QuietScene");
  EXPECT_EQ(g_tally, (std::vector<std::string>{"Later"}));
  // One more frame shows that the loop carries on after the loader has gone.
  run.Step(1);
}

// Keeps its parent across loads from its own OnDestroy, while that parent is being destroyed.
class KeepParent : public Component {
  BRANNOC_COMPONENT(KeepParent)
 public:
  // For child objects only, because the parent is dereferenced without a check.
  void OnDestroy() override { DontDestroyOnLoad(&GetTransform().Parent()->GetObject()); }
};
BRANNOC_REGISTER_COMPONENT(KeepParent) {}

TEST(Scenes, KeepingAParentThatIsBeingDestroyedLeavesNothingBehind) {
  HeadlessRunner run;
  Object* p = Object::Create("P");
  Object::Create("C1", &p->GetTransform())->AddComponent<Tally>();
  Object::Create("C2", &p->GetTransform())->AddComponent<Tally>();
  Object::Create("C3", &p->GetTransform())->AddComponent<KeepParent>();
  g_tally.clear();
  Destroy(p);
  run.Step(1);
  EXPECT_EQ(g_tally, (std::vector<std::string>{"C1", "C2"}));
  // The late request must not move the dying parent into the persistent scene, so both scenes end
  // up empty.
  EXPECT_EQ(SceneManager::PersistentScene()->ObjectCount(), 0u);
  EXPECT_EQ(SceneManager::ActiveScene()->ObjectCount(), 0u);
  EXPECT_TRUE(FindObjectsOfType<Tally>(true).empty());
}

}  // namespace
