/*
 * Holds what ties a pooled copy to its pool, and stamps the time at each enable.
 */
#include "game/course/pool_object.h"

#include <cstdio>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/core/constants.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(PoolObject) {
  r.Field("PoolTag", &PoolObject::PoolTag);
  r.Field("PoolID", &PoolObject::PoolID);
}

void PoolObject::Init(std::string TagToSet, int IDToSet) {
  PoolTag = std::move(TagToSet);
  PoolID = IDToSet;
}

std::string PoolObject::ToString() const {
  char time[32];
  // %g keeps six significant digits: 12.5 prints as 12.5, 1234567 as 1.23457e+06.
  std::snprintf(time, sizeof time, "%g", double(ActivationTime));
  return PoolTag + " " + std::to_string(PoolID) + " Time: " + time;
}

// PoolSetActive and PoolDestroy check this scene tag before they look for the component.
void PoolObject::Awake() { GetObject().SetTag(Constants::Tags::PoolObj); }

void PoolObject::OnEnable() { ActivationTime = engine::Time::TimeSinceLevelLoad(); }

}  // namespace Brannoc
