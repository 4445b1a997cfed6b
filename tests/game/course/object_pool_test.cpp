// The object pool on the real engine: its LIMIT, REUSE and GROW policies, put-back order, the
// hand-out and return calls, PoolDestroy and PoolSetActive, and the logged errors.
#include <optional>
#include <vector>

#include "course_fixture.h"
#include "engine/scene/field_codec.h"
#include "game/core/constants.h"
#include "game/course/pool_extension_methods.h"
#include "game/course/the_object_pool.h"

namespace Brannoc {

// Counts the pool's calls on a pooled copy.
class PoolProbe : public engine::Component, public IPoolObject {
  BRANNOC_COMPONENT(PoolProbe)
 public:
  int began = 0, ended = 0;
  void PoolBeginPlay() override { ++began; }
  void PoolEndPlay() override { ++ended; }
};

BRANNOC_REGISTER_COMPONENT(PoolProbe) {}

namespace {

using engine::Object;
using engine::Quaternion;
using engine::Vector3;

std::shared_ptr<engine::Template> PooledTemplate(const std::string& name, bool with_pool_object = true) {
  std::string doc = R"({"name": ")" + name + R"(", "components": [)" +
                    (with_pool_object ? R"({"type": "PoolObject"}, )" : "") + R"({"type": "PoolProbe"}]})";
  auto t = engine::Template::Parse(doc, name + ".json");
  EXPECT_TRUE(t.Ok()) << t.Error();
  return std::make_shared<engine::Template>(t.Value());
}

class ObjectPoolTest : public CourseFixture {
 protected:
  ~ObjectPoolTest() override { TheObjectPool::Destroy(true); }

  TheObjectPool* MakePool(std::vector<Pool> pools) {
    Object* o = Object::Create("ObjectPool");
    o->SetActive(false);
    auto* pool = o->AddComponent<TheObjectPool>();
    pool->Pools = std::move(pools);
    o->SetActive(true);
    return pool;
  }
  static int IdOf(Object* o) { return o ? o->GetComponent<PoolObject>()->PoolID : -1; }
};

// Asking a pool of two for copies without returning any: each policy's answer to the third request,
// on separate frames and within one frame (equal activation times).
TEST_F(ObjectPoolTest, PoliciesWhenThePoolRunsOut) {
  struct Case {
    ResizePolicy policy;
    bool same_frame;
    std::vector<int> ids;  // -1: nothing handed out
    size_t in_use_length;
  };
  const Case cases[] = {
      {ResizePolicy::LIMIT, false, {0, 1, -1}, 2},
      {ResizePolicy::REUSE, false, {0, 1, 1}, 2},  // the copy activated last is taken back
      {ResizePolicy::REUSE, true, {0, 1, 0}, 2},   // equal times: the lowest slot
      {ResizePolicy::GROW, false, {0, 1, 2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.policy) * 10 + c.same_frame);
    TheObjectPool* pool = MakePool({{"Fx", PooledTemplate("Fx"), 2, c.policy}});
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
      ids.push_back(IdOf(TheObjectPool::Get("Fx", {1, 2, 3}, Quaternion::Identity())));
      if (!c.same_frame) Step();
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(pool->PoolDict["Fx"].ObjectsInUse.size(), c.in_use_length);
    TheObjectPool::Destroy(true);
  }
}

TEST_F(ObjectPoolTest, GrowMakesCopiesWithTheNextIds) {
  TheObjectPool* pool = MakePool({{"Fx", PooledTemplate("Fx"), 1, ResizePolicy::GROW}});
  Object* a = TheObjectPool::Get("Fx");
  Object* b = TheObjectPool::Get("Fx");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(IdOf(a), 0);
  EXPECT_EQ(IdOf(b), 1);
  EXPECT_EQ(pool->PoolDict["Fx"].ObjectsInUse.size(), 2u);
  EXPECT_EQ(&b->GetTransform().Parent()->GetObject(), &pool->GetObject());
}

// A copy is placed, activated, tagged, heard of; put back it is hidden, queued once however often
// it comes back, and copies are handed out again in the order they came back.
TEST_F(ObjectPoolTest, PutBackQueuesOnceAndHandsOutInReturnOrder) {
  TheObjectPool* pool = MakePool({{"Fx", PooledTemplate("Fx"), 3, ResizePolicy::LIMIT}});
  GOPool& live = pool->PoolDict["Fx"];
  EXPECT_EQ(live.AvailableObjects.size(), 3u);
  Step(3);
  Object* a = TheObjectPool::Get("Fx", {0, 0.52f, 84}, Quaternion::Euler(0, 90, 0));
  Object* b = TheObjectPool::Get("Fx");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_EQ(a->Tag(), Constants::Tags::PoolObj);
  EXPECT_TRUE(Vector3::Approximately(a->GetTransform().Position(), {0, 0.52f, 84}));
  EXPECT_TRUE(Quaternion::Approximately(a->GetTransform().Rotation(), Quaternion::Euler(0, 90, 0)));
  EXPECT_FLOAT_EQ(a->GetComponent<PoolObject>()->ActivationTime, engine::Time::TimeSinceLevelLoad());
  EXPECT_EQ(a->GetComponent<PoolProbe>()->began, 1);

  PoolDestroy(b);
  PoolDestroy(a);
  PoolDestroy(a);  // not in use any more: nothing
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_EQ(a->GetComponent<PoolProbe>()->ended, 1);
  EXPECT_EQ(live.AvailableObjects.size(), 3u);
  // The queue: the copy never handed out (id 2), then b, then a.
  EXPECT_EQ(IdOf(TheObjectPool::Get("Fx")), 2);
  EXPECT_EQ(TheObjectPool::Get("Fx"), b);
  EXPECT_EQ(TheObjectPool::Get("Fx"), a);
  EXPECT_EQ(TheObjectPool::Get("Fx"), nullptr);
}

TEST_F(ObjectPoolTest, PoolDestroyDestroysWhatIsNotPooled) {
  MakePool({{"Fx", PooledTemplate("Fx"), 1, ResizePolicy::LIMIT}});
  engine::Ref<Object> plain = Object::Create("Plain");
  PoolDestroy(plain.Get());
  Step();
  EXPECT_FALSE(plain);
  engine::LogCapture log;
  PoolDestroy(nullptr);
  PoolSetActive(nullptr, true);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"[ERROR] Custom Destroy on Destroed Game Object null",
                                                   "[ERROR] Custom Destroy on Destroed Game Object"}));
}

// PoolSetActive hides and shows a copy that stays in use (showing it again renews its time); an
// object that is not pooled is just set; a pooled-looking object without a PoolObject is an error.
TEST_F(ObjectPoolTest, PoolSetActiveKeepsACopyInUse) {
  TheObjectPool* pool = MakePool({{"Fx", PooledTemplate("Fx"), 1, ResizePolicy::LIMIT}});
  Object* a = TheObjectPool::Get("Fx");
  PoolSetActive(a, false);
  EXPECT_FALSE(a->ActiveSelf());
  Step(2);
  PoolSetActive(a, true);
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_FLOAT_EQ(a->GetComponent<PoolObject>()->ActivationTime, engine::Time::TimeSinceLevelLoad());
  EXPECT_EQ(pool->PoolDict["Fx"].ObjectsInUse[0].Get(), a->GetComponent<PoolObject>());

  Object* plain = Object::Create("Plain");
  PoolSetActive(plain, false);
  EXPECT_FALSE(plain->ActiveSelf());
  Object* fake = Object::Create("Fake");
  fake->SetTag(Constants::Tags::PoolObj);
  engine::LogCapture log;
  PoolSetActive(fake, false);
  EXPECT_TRUE(log.Contains("[ERROR] Fake Doesn't have PoolObject Component!"));
}

TEST_F(ObjectPoolTest, BadRecordsAndRequestsAreLoggedAndYieldNothing) {
  engine::LogCapture log;
  MakePool({{"NoComponent", PooledTemplate("Bare", false), 2, ResizePolicy::GROW},
            {"Empty", PooledTemplate("Empty"), 0, ResizePolicy::GROW},
            {"Fx", PooledTemplate("Fx"), 1, ResizePolicy::LIMIT}});
  EXPECT_TRUE(log.Contains("[ERROR] Missing PoolObject component! NoComponent Bare Size: 2 Resize: GROW"));
  EXPECT_EQ(TheObjectPool::Get("NoComponent"), nullptr);
  EXPECT_TRUE(log.Contains("ObjectPool [ERROR] Unable to Find Pool with TAG: NoComponent"));
  log.Clear();
  EXPECT_EQ(TheObjectPool::Get("Empty"), nullptr);  // a pool of size 0 hands out nothing, quietly
  EXPECT_EQ(TheObjectPool::Get(""), nullptr);
  EXPECT_TRUE(log.Lines().empty());

  Object* a = TheObjectPool::Get("Fx");
  a->GetComponent<PoolObject>()->PoolID = 7;
  PoolDestroy(a);
  EXPECT_TRUE(log.Contains("[ERROR] ObjectsInUse Capacity is nit proper! PoolID: 7 Capacity: 1"));
  a->GetComponent<PoolObject>()->PoolTag = "Gone";
  PoolDestroy(a);
  EXPECT_TRUE(log.Contains("ObjectPool [ERROR] Unable to Find Pool with TAG: Gone"));
  TheObjectPool::PutBack(nullptr);
  EXPECT_TRUE(log.Contains("[ERROR] Trying to return NULL Object to the pool!"));
}

// Without a pool: requests give nothing and create no pool; putting back and materials say why.
TEST_F(ObjectPoolTest, WithoutAPoolNothingIsHandedOut) {
  engine::LogCapture log;
  EXPECT_EQ(TheObjectPool::Get("Fx"), nullptr);
  EXPECT_EQ(TheObjectPool::GetSceneObject("Fx"), nullptr);
  EXPECT_EQ(TheObjectPool::GetTransform(), nullptr);
  EXPECT_EQ(TheObjectPool::GetMaterial(0), nullptr);
  Object* stray = Object::Create("Stray");
  stray->AddComponent<PoolObject>();
  PoolDestroy(stray);
  EXPECT_FALSE(TheObjectPool::Exist());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "[ERROR] Trying to Get object from Pool -> But there is no TheObjectPool exists.",
                             "[ERROR] Trying to Put Back object to Pool -> But there is no TheObjectPool exists."}));
}

TEST_F(ObjectPoolTest, AddRecordsBeforeWakingAndSceneObjectsByName) {
  Object* o = Object::Create("ObjectPool");
  o->SetActive(false);
  auto* pool = o->AddComponent<TheObjectPool>();
  engine::LogCapture log;
  pool->Add(PooledTemplate("Spark"), 2, ResizePolicy::REUSE);
  pool->Add(PooledTemplate("Spark"), 5, ResizePolicy::GROW);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ADD OBJECT TO THE POOL: Spark Amount: 2",
                                                   "[ERROR] OBJECT ALREADY IN THE POOL: Spark Amount: 5"}));
  Object* first = Object::Create("Road");
  Object* second = Object::Create("Road");
  pool->SceneObjects = {first, second};
  o->SetActive(true);
  EXPECT_EQ(pool->PoolDict["Spark"].AvailableObjects.size(), 2u);
  EXPECT_EQ(TheObjectPool::GetSceneObject("Road"), first);
  EXPECT_EQ(TheObjectPool::GetTransform(), &o->GetTransform());
  EXPECT_FALSE(pool->IsInitialized()) << "the pool's own initialisation replaces the base's";
}

}  // namespace
}  // namespace Brannoc
