/*
 * Activates one of two trail objects on Play, chosen by a flag that the fever callbacks flip.
 */
#include "game/level/hero_trail.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(HeroTrail) {
  r.Field("TrailNormal", &HeroTrail::TrailNormal);
  r.Field("TrailOnFever", &HeroTrail::TrailOnFever);
  r.Field("bFever", &HeroTrail::bFever);
}

void HeroTrail::Play() {
  engine::Object* trail = bFever ? TrailOnFever.Get() : TrailNormal.Get();
  if (trail) trail->SetActive(true);
}

// A trail already active is left as it is; the flag counts from the next Play.
void HeroTrail::OnFeverFull() { bFever = true; }
void HeroTrail::OnFeverReset() { bFever = false; }

}  // namespace Brannoc
