/*
 * Routes hiding and removal of scene objects either to the pool or to the engine. The PoolObj
 * scene tag makes the choice, and the PoolObject component then tells which pool is meant.
 */
#include "game/course/pool_extension_methods.h"

#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "game/core/constants.h"
#include "game/course/the_object_pool.h"

namespace Brannoc {

engine::Object* PoolInstantiate(engine::Object* /*GO*/, const std::string& PoolTag, engine::Vector3 Position,
                                engine::Quaternion Rotation) {
  return TheObjectPool::Get(PoolTag, Position, Rotation);
}

void PoolSetActive(engine::Object* GO, bool bActive) {
  if (!GO || GO->IsDestroyed()) {
    engine::Log::Error("[ERROR] Custom Destroy on Destroed Game Object");
    return;
  }
  if (!GO->CompareTag(Constants::Tags::PoolObj)) {
    GO->SetActive(bActive);
    return;
  }
  // The scene tag is the same for all pooled copies, so the pool has to be found by the PoolTag
  // kept in the component.
  if (auto* po = GO->GetComponent<PoolObject>()) {
    TheObjectPool::SetActive(po->PoolTag, po, bActive);
    return;
  }
  engine::Log::Error("[ERROR] " + GO->Name() + " Doesn't have PoolObject Component!", GO->Name());
}

void PoolDestroy(engine::Object* GO) {
  if (!GO || GO->IsDestroyed()) {
    engine::Log::Error("[ERROR] Custom Destroy on Destroed Game Object null");
    return;
  }
  // An untagged object ends here, so PutBack below receives only tagged copies.
  if (!GO->CompareTag(Constants::Tags::PoolObj)) {
    engine::Destroy(GO);
    return;
  }
  if (auto* po = GO->GetComponent<PoolObject>()) TheObjectPool::PutBack(po);
}

}  // namespace Brannoc
