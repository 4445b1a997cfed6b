/*
 * Lends out ready-made copies of templates by tag. Init turns the records in Pools into live pools
 * in PoolDict, where lookups then search. A copy moves between two places: the AvailableObjects
 * queue while idle, and the ObjectsInUse slot numbered by its PoolID while lent out. HandOut takes
 * it from queue to slot and Return takes it back, each telling the copy's listener if it has one.
 * The static calls forward to the registered instance and give up early without one.
 */
#include "game/course/the_object_pool.h"

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(TheObjectPool) {
  r.Field("materials", &TheObjectPool::materials);
  r.Field("SceneObjects", &TheObjectPool::SceneObjects);
}

namespace {

const char* PolicyName(ResizePolicy p) {
  switch (p) {
    case ResizePolicy::LIMIT: return "LIMIT";
    case ResizePolicy::REUSE: return "REUSE";
    case ResizePolicy::GROW: return "GROW";
  }
  return "?";
}

IPoolObject* PoolListener(PoolObject& copy) {
  for (const auto& c : copy.GetObject().Components())
    if (!c->IsDestroyed())
      if (auto* listener = dynamic_cast<IPoolObject*>(c.get())) return listener;
  return nullptr;
}

}  // namespace

std::string Pool::ToString() const {
  return Tag + " " + (Template ? Template->Root().Name() : std::string("null")) + " Size: " + std::to_string(Size) +
         " Resize: " + PolicyName(Resize);
}

void TheObjectPool::Init() {
  SceneObjDic.clear();
  // Empty references are skipped, and try_emplace keeps the first object when two share a name.
  for (const engine::Ref<engine::Object>& o : SceneObjects)
    if (engine::Object* obj = o.Get()) SceneObjDic.try_emplace(obj->Name(), obj);
  PoolDict.clear();
  for (const Pool& record : Pools) {
    // Without a PoolObject a copy has no PoolTag or PoolID to be returned by, so the record is
    // refused. A null template passes here and becomes an unusable pool.
    if (record.Template && !record.Template->Root().GetComponent<PoolObject>()) {
      engine::Log::Error("[ERROR] Missing PoolObject component! " + record.ToString(), Name());
      continue;
    }
    MakeLivePool(record);
  }
}

void TheObjectPool::MakeLivePool(const Pool& record) {
  if (PoolDict.count(record.Tag)) {
    engine::Log::Error("[ERROR] Pool tag used twice, the first pool keeps it: " + record.ToString(), Name());
    return;
  }
  GOPool& pool = PoolDict[record.Tag];
  pool.Template = record.Template;
  pool.Tag = record.Tag;
  pool.Resize = record.Resize;
  pool.Parent = &engine::Component::GetTransform();
  // The entry stays in PoolDict with Usable false, so requests return null without the missing-tag
  // error. This holds for GROW too: a pool of size 0 never grows.
  if (record.Size <= 0 || !record.Template || record.Tag.empty()) return;
  pool.Usable = true;
  // PoolID is an index into these slots, so they are made along with the copies: Size 2 gives ids
  // 0 and 1, two empty slots and a queue of 0, 1.
  pool.ObjectsInUse.assign(size_t(record.Size), {});
  for (int id = 0; id < record.Size; ++id) AddCopy(pool, id);
}

void TheObjectPool::AddCopy(GOPool& pool, int id) {
  engine::Object* copy = pool.Template ? engine::Instantiate(*pool.Template, pool.Parent.Get()) : nullptr;
  if (!copy) {
    engine::Log::Error("[ERROR] Error while adding objects to the pool!", Name());
    return;
  }
  auto* po = copy->GetComponent<PoolObject>();
  if (!po) return;
  po->Init(pool.Tag, id);
  copy->GetTransform().SetParent(pool.Parent.Get(), false);
  copy->SetActive(false);
  pool.AvailableObjects.emplace_back(po);
}

// std::map leaves its elements in place when others are added, so the pointer stays good until the
// entry is erased, as when Init clears the map.
GOPool* TheObjectPool::FindLive(const std::string& tag) {
  auto it = PoolDict.find(tag);
  return it == PoolDict.end() ? nullptr : &it->second;
}

engine::Object* TheObjectPool::Get(const std::string& Tag, engine::Vector3 Position, engine::Quaternion Rotation) {
  if (!Exist()) return nullptr;
  return Instance()->HandOut(Tag, Position, Rotation);
}

engine::Object* TheObjectPool::Get(const std::string& Tag) {
  return Get(Tag, engine::Vector3::Zero(), engine::Quaternion::Identity());
}

engine::Object* TheObjectPool::HandOut(const std::string& tag, engine::Vector3 position, engine::Quaternion rotation) {
  if (tag.empty()) return nullptr;
  GOPool* pool = FindLive(tag);
  if (!pool) {
    engine::Log::Error(GetObject().Name() + " [ERROR] Unable to Find Pool with TAG: " + tag, Name());
    return nullptr;
  }
  if (!pool->Usable) return nullptr;
  // Copies destroyed by someone else (a scene change under way) are dropped from the queue.
  while (!pool->AvailableObjects.empty() && !pool->AvailableObjects.front()) pool->AvailableObjects.pop_front();
  if (pool->AvailableObjects.empty()) {
    if (pool->Resize == ResizePolicy::REUSE) {
      TakeBackLatest(*pool);
    } else if (pool->Resize == ResizePolicy::GROW) {
      // The old length is both the new copy's id and the index of the slot added for it: with 2
      // slots the copy gets id 2 and the array grows to 3. If AddCopy fails, the queue stays empty
      // and the request ends in null.
      size_t length = pool->ObjectsInUse.size();
      AddCopy(*pool, int(length));
      GrowInUse(*pool, length + 1);
    }
  }
  if (pool->AvailableObjects.empty()) return nullptr;
  PoolObject* copy = pool->AvailableObjects.front().Get();
  pool->AvailableObjects.pop_front();
  if (!copy) return nullptr;
  engine::Object& object = copy->GetObject();
  // Placed before it is activated, so it does not become active at the spot where it was last
  // used.
  object.GetTransform().SetPositionAndRotation(position, rotation);
  object.SetActive(true);
  // Filled before PoolBeginPlay, so a listener that puts the copy back at once finds its slot
  // taken; with an empty slot Return would ignore the call.
  if (copy->PoolID >= 0 && size_t(copy->PoolID) < pool->ObjectsInUse.size()) pool->ObjectsInUse[size_t(copy->PoolID)] = copy;
  if (IPoolObject* listener = PoolListener(*copy)) listener->PoolBeginPlay();
  return &object;
}

// Picks the copy in use with the greatest ActivationTime: for times 3, 5 and 4 in slots 0 to 2 it
// takes slot 1, and a tie keeps the lower slot. HandOut calls this with an empty queue, so the
// copy taken back is the next one handed out.
void TheObjectPool::TakeBackLatest(GOPool& pool) {
  int latest = -1;
  float latest_time = 0;
  for (size_t i = 0; i < pool.ObjectsInUse.size(); ++i) {
    PoolObject* in_use = pool.ObjectsInUse[i].Get();
    if (!in_use) continue;
    if (latest < 0 || in_use->ActivationTime > latest_time) {
      latest = int(i);
      latest_time = in_use->ActivationTime;
    }
  }
  if (latest < 0) {
    engine::Log::Error("[ERROR] RemoveObjectFromUse:( " + pool.Tag + " -1", Name());
    return;
  }
  PoolObject* copy = pool.ObjectsInUse[size_t(latest)].Get();
  if (IPoolObject* listener = PoolListener(*copy)) listener->PoolEndPlay();
  pool.ObjectsInUse[size_t(latest)].Reset();
  copy->GetObject().SetActive(false);
  pool.AvailableObjects.emplace_back(copy);
}

void TheObjectPool::GrowInUse(GOPool& pool, size_t new_length) {
  if (new_length <= pool.ObjectsInUse.size()) {
    engine::Log::Error("[ERROR] Unable to shrink Array! You may implement it if you want!", Name());
    return;
  }
  pool.ObjectsInUse.resize(new_length);
}

// PObject only supplies the index; the object switched is the one recorded in that slot. A copy
// waiting in the queue has an empty slot and is left alone.
void TheObjectPool::SetActive(const std::string& Tag, PoolObject* PObject, bool bActive) {
  if (!Exist() || Tag.empty() || !PObject) return;
  GOPool* pool = Instance()->FindLive(Tag);
  if (!pool) return;
  if (PObject->PoolID < 0 || size_t(PObject->PoolID) >= pool->ObjectsInUse.size()) return;
  if (PoolObject* in_use = pool->ObjectsInUse[size_t(PObject->PoolID)].Get()) in_use->GetObject().SetActive(bActive);
}

void TheObjectPool::PutBack(PoolObject* PObject) {
  if (!Exist()) {
    engine::Log::Error("[ERROR] Trying to Put Back object to Pool -> But there is no TheObjectPool exists.");
    return;
  }
  Instance()->Return(PObject);
}

void TheObjectPool::Return(PoolObject* copy) {
  if (!copy) {
    engine::Log::Error("[ERROR] Trying to return NULL Object to the pool!", Name());
    return;
  }
  GOPool* pool = FindLive(copy->PoolTag);
  if (!pool) {
    engine::Log::Error(GetObject().Name() + " [ERROR] Unable to Find Pool with TAG: " + copy->PoolTag, Name());
    return;
  }
  if (copy->PoolID < 0 || size_t(copy->PoolID) >= pool->ObjectsInUse.size()) {
    engine::Log::Error("[ERROR] ObjectsInUse Capacity is nit proper! PoolID: " + std::to_string(copy->PoolID) +
                           " Capacity: " + std::to_string(pool->ObjectsInUse.size()),
                       Name());
    return;
  }
  engine::Ref<PoolObject>& slot = pool->ObjectsInUse[size_t(copy->PoolID)];
  if (!slot) return;  // not in use: a second put-back does nothing
  // Cleared before the listener runs, so a put-back from inside PoolEndPlay stops at the check
  // above instead of queueing the copy twice. Do not use the reference after this: a listener that
  // requests a copy may grow the array and move the slots.
  slot.Reset();
  if (IPoolObject* listener = PoolListener(*copy)) listener->PoolEndPlay();
  copy->GetTransform().SetParent(pool->Parent.Get(), true);
  copy->GetObject().SetActive(false);
  pool->AvailableObjects.emplace_back(copy);
}

std::shared_ptr<engine::Material> TheObjectPool::GetMaterial(int Index) {
  if (!Exist()) {
    engine::Log::Error("[ERROR] Trying to Get object from Pool -> But there is no TheObjectPool exists.");
    return nullptr;
  }
  const auto& list = Instance()->materials;
  if (Index < 0 || size_t(Index) >= list.size()) return nullptr;
  return list[size_t(Index)];
}

engine::Object* TheObjectPool::GetSceneObject(const std::string& Tag) {
  if (!Exist() || Tag.empty()) return nullptr;
  const auto& map = Instance()->SceneObjDic;
  auto it = map.find(Tag);
  return it == map.end() ? nullptr : it->second.Get();
}

engine::Transform* TheObjectPool::GetTransform() {
  if (!Exist()) return nullptr;
  // Qualified, because the static GetTransform of this class hides the inherited one and the plain
  // name would call itself.
  return &Instance()->engine::Component::GetTransform();
}

void TheObjectPool::Add(std::shared_ptr<engine::Template> Template, int32_t Amount, ResizePolicy ResizeToSet) {
  if (!Template || !Template->Valid()) return;
  std::string tag = Template->Root().Name();
  for (const Pool& p : Pools) {
    if (p.Tag == tag) {
      engine::Log::Error("[ERROR] OBJECT ALREADY IN THE POOL: " + tag + " Amount: " + std::to_string(Amount), Name());
      return;
    }
  }
  engine::Log::Info("ADD OBJECT TO THE POOL: " + tag + " Amount: " + std::to_string(Amount), Name());
  Pools.push_back({tag, std::move(Template), Amount, ResizeToSet});
}

}  // namespace Brannoc
