// TheObjectPool: the pools of reusable scene objects of the game scene (check-point marker, finish
// line, hit, fever and win effects, the screen crack, the near-miss sign). Each pool is a fixed
// number of inactive copies of a template made at start; a copy is handed out by tag, placed and
// activated, and later put back (PoolDestroy, pool_extension_methods.h).
//
//   // The scene sets the pools before the pool wakes: build it on an inactive object.
//   Object* o = Object::Create("ObjectPool");
//   o->SetActive(false);
//   auto* pool = o->AddComponent<TheObjectPool>();
//   pool->Pools.push_back({"CheckPoint", check_point_template, 2, ResizePolicy::REUSE});
//   o->SetActive(true);                                           // the copies are made here
//   Object* marker = TheObjectPool::Get("CheckPoint", {0, 0, 32}, Quaternion::Identity());
//   PoolDestroy(marker);                                          // back to its pool
//
// Every operation is static, acts on the registered pool and never creates one. When a pool runs
// out, its policy decides: LIMIT gives nothing, REUSE takes back the copy activated last, GROW
// makes one more copy.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/ref.h"
#include "engine/scene/template.h"
#include "game/core/a_manager.h"
#include "game/course/pool_object.h"

namespace engine {
class Material;
}

namespace Brannoc {

enum class ResizePolicy : int32_t { LIMIT = 0, REUSE = 1, GROW = 2 };

// One configured pool.
struct Pool {
  std::string Tag;                            // the pool's key
  std::shared_ptr<engine::Template> Template;  // must carry a PoolObject on its root
  int32_t Size = 0;                           // copies made at start
  ResizePolicy Resize = ResizePolicy::LIMIT;

  // "{tag} {template name} Size: {size} Resize: {policy}"
  std::string ToString() const;
};

// One live pool.
struct GOPool {
  std::shared_ptr<engine::Template> Template;
  std::string Tag;
  std::deque<engine::Ref<PoolObject>> AvailableObjects;  // inactive copies, first in first out
  std::vector<engine::Ref<PoolObject>> ObjectsInUse;     // by PoolID; empty where not handed out
  ResizePolicy Resize = ResizePolicy::LIMIT;
  engine::Ref<engine::Transform> Parent;                 // where copies are kept: the pool's object
  bool Usable = false;                                   // false: every request yields nothing
};

class TheObjectPool : public AManager<TheObjectPool> {
  BRANNOC_COMPONENT(TheObjectPool)
 public:
  static constexpr const char* PoolObjectTag = "PoolObject";

  std::vector<Pool> Pools;  // set in the scene, before the pool wakes
  std::map<std::string, GOPool> PoolDict;
  std::vector<std::shared_ptr<engine::Material>> materials;
  std::vector<engine::Ref<engine::Object>> SceneObjects;
  std::map<std::string, engine::Ref<engine::Object>> SceneObjDic;

  // Builds the live pools (instead of the base's initialisation: the pool is not kept across scene
  // loads and the base's initialised flag is not set).
  void Init() override;

  static engine::Object* Get(const std::string& Tag, engine::Vector3 Position, engine::Quaternion Rotation);
  static engine::Object* Get(const std::string& Tag);
  static void SetActive(const std::string& Tag, PoolObject* PObject, bool bActive);
  static void PutBack(PoolObject* PObject);
  static std::shared_ptr<engine::Material> GetMaterial(int Index);
  static engine::Object* GetSceneObject(const std::string& Tag);
  static engine::Transform* GetTransform();
  // Appends a pool record for a template (tag: the template's name); takes effect only before the
  // pool wakes.
  void Add(std::shared_ptr<engine::Template> Template, int32_t Amount, ResizePolicy ResizeToSet);

 private:
  engine::Object* HandOut(const std::string& Tag, engine::Vector3 position, engine::Quaternion rotation);
  void Return(PoolObject* copy);
  void MakeLivePool(const Pool& record);
  void AddCopy(GOPool& pool, int id);
  void TakeBackLatest(GOPool& pool);
  void GrowInUse(GOPool& pool, size_t new_length);
  GOPool* FindLive(const std::string& tag);
};

}  // namespace Brannoc
