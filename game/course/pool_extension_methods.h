// What code uses on a scene object instead of creating or destroying it, so that pooled copies go
// back to their pool and everything else is made or destroyed as usual.
//
//   Object* fx = PoolInstantiate(nullptr, "VFX_Win", hero_position, Quaternion::Identity());
//   PoolSetActive(fx, false);   // a pooled copy stays in use, just hidden
//   PoolDestroy(fx);            // a pooled copy goes back; any other object is destroyed
#pragma once

#include <string>

#include "engine/core/math.h"

namespace engine {
class Object;
}

namespace Brannoc {

// TheObjectPool::Get(PoolTag, Position, Rotation); GO plays no part.
engine::Object* PoolInstantiate(engine::Object* GO, const std::string& PoolTag, engine::Vector3 Position,
                                engine::Quaternion Rotation);
void PoolSetActive(engine::Object* GO, bool bActive);
void PoolDestroy(engine::Object* GO);

}  // namespace Brannoc
