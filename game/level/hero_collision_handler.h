// HeroCollisionHandler: reports what the hero's body touches to the level controller.
//
//   hero->CollidedEvent.Add(this, &LevelController::OnHeroCollided);
//   hero->SetCollisionAvailable();     // at every dash start: the next solid contact counts
//
// Only the first solid contact of a dash is reported (the piece that was hit is switched off);
// every trigger contact is. The hero's body is a kinematic capsule moved by the dash tween; a
// fast dash could step past a thin piece between two physics steps, so every move of the body
// during a dash is also swept against the obstacles (SweepMove), the same sweep the bot uses to
// decide whether a dash is clear. The hero's colliders sit on kHeroLayer, whose members never
// touch each other (the body, the near-miss volume and the ragdoll's bones).
#pragma once

#include "engine/core/math.h"
#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class CapsuleCollider;
class Collider;
class Object;
struct Collision;
}  // namespace engine

namespace Brannoc {

class CustomCollider;

inline constexpr int kHeroLayer = 10;

class HeroCollisionHandler : public engine::Component {
  BRANNOC_COMPONENT(HeroCollisionHandler)
 public:
  engine::Event<engine::Object*> CollidedEvent;
  engine::Ref<Brannoc::CustomCollider> SoCloseCollider;
  // The body's capsule (on this object); swept along each move of a dash.
  engine::Ref<engine::CapsuleCollider> Body;

  bool IsBlock() const { return is_block_; }
  void SetCollisionAvailable();

  // The body moved during a dash: a piece of an obstacle that the capsule passed through since
  // the last sweep (or the dash start) counts as a solid contact.
  void SweepMove();

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void OnSolidContact(engine::Collider& other);
  bool is_block_ = false;
  engine::Vector3 last_position_;
};

}  // namespace Brannoc
