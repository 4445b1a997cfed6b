/*
 * Records that something entered the trigger and switches the trigger off, so further pieces do
 * not count until Refresh arms it again. The hero mover reads SoClose after a landing and calls
 * ShowSoClose, which places a pooled sign and then refreshes. The collision handler calls Refresh
 * directly on a hit, which drops the near miss.
 */
#include "game/level/hero_custom_collider.h"

#include "engine/physics/collider.h"
#include "engine/ui/canvas.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/course/the_object_pool.h"
#include "game/level/hero_move_handler.h"
#include "game/level/slow_motion_effect.h"
#include "game/ui/ui_manager.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(CustomCollider) {
  r.Field("Collider", &CustomCollider::Collider);
  r.Field("HeroMoveHandler", &CustomCollider::HeroMoveHandler);
}

void CustomCollider::OnTriggerEnter(engine::Collider& other) {
  SoClose = true;
  if (engine::Collider* own = Collider.Get()) own->SetEnabled(false);
  // Objects with the pool tag still count as a near miss but do not slow time.
  if (other.GetObject().CompareTag(Constants::Tags::PoolObj)) return;
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  if (!hero) return;
  // A MoveTime of 0.6 s asks for 0.2 s.
  if (SlowMoEffect* slow = hero->SlowMoEffect.Get()) slow->SlowDown(hero->MoveTime / 3);
}

void CustomCollider::Refresh() {
  SoClose = false;
  if (engine::Collider* own = Collider.Get()) own->SetEnabled(true);
}

void CustomCollider::ShowSoClose() {
  engine::Object* sign = TheObjectPool::Get(Constants::VFXUIDs::UI_Exclamation);
  if (sign && Game::Exist())
    if (UIManager* ui = Game::Instance()->UI.Get())
      if (engine::Canvas* canvas = ui->MainCanvas()) {
        sign->GetTransform().SetParent(&canvas->GetTransform(), false);
        sign->GetTransform().SetLocalScale(engine::Vector3::One());
        sign->GetTransform().SetLocalPosition({0, -610, 0});
      }
  Refresh();
}

}  // namespace Brannoc
