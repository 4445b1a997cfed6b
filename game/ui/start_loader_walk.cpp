/*
 * Moves the door and the walker a share of their remaining way towards the aim on each update,
 * once the progress is above 0.
 */
#include "game/ui/start_loader_walk.h"

#include "engine/core/math.h"
#include "engine/scene/field_codec.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(StartLoaderWalk) {
  r.Field("Door", &StartLoaderWalk::Door);
  r.Field("Aim", &StartLoaderWalk::Aim);
  r.Field("Walker", &StartLoaderWalk::Walker);
  r.Field("DumpCoef", &StartLoaderWalk::DumpCoef);
  r.Field("MinWalkTime", &StartLoaderWalk::MinWalkTime);
}

void StartLoaderWalk::Update() {
  engine::Object* door = Door.Get();
  engine::Transform* aim = Aim.Get();
  engine::Object* walker = Walker.Get();
  if (!door || !aim || !walker || AimProgress <= 0) return;
  const engine::Vector3 target = aim->Position();
  // Progress 0.5 with DumpCoef 0.1 gives 0.05: a gap of 550 shrinks to 522.5, then to about 496.4.
  // Both figures use the same share.
  const float t = AimProgress * DumpCoef;
  door->GetTransform().SetPosition(engine::Vector3::Lerp(door->GetTransform().Position(), target, t));
  walker->GetTransform().SetPosition(engine::Vector3::Lerp(walker->GetTransform().Position(), target, t));
}

}  // namespace Brannoc
