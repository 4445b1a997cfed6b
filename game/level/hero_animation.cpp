#include "game/level/hero_animation.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/transform_tweens.h"
#include "game/level/hero_move_handler.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(HeroAnimation) {
  r.Field("PlaneTransform", &HeroAnimation::PlaneTransform);
  r.Field("HeroMove", &HeroAnimation::HeroMove);
  r.Field("StartJumpY", &HeroAnimation::StartJumpY);
  r.Method("OnJumpStart", &HeroAnimation::OnJumpStart);
  r.Method("OnJumpStop", &HeroAnimation::OnJumpStop);
  r.Method("OnJumpComplete", &HeroAnimation::OnJumpComplete);
}

void HeroAnimation::OnJumpStart() {
  if (engine::Transform* plane = PlaneTransform.Get())
    engine::Tweens::LocalMoveY(*plane, StartJumpY, 0.2f).SetEase(engine::Ease::IN_CUBIC);
}

void HeroAnimation::OnJumpStop() {
  if (engine::Transform* plane = PlaneTransform.Get())
    engine::Tweens::LocalMoveY(*plane, 0, 0.2f).SetEase(engine::Ease::IN_CUBIC);
}

void HeroAnimation::OnJumpComplete() {
  if (Brannoc::HeroMoveHandler* hero = HeroMove.Get()) hero->OnJumpComplete();
}

}  // namespace Brannoc
