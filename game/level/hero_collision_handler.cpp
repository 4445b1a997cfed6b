/*
 * Turns physics contacts and a capsule sweep along the hero's path into CollidedEvent calls that
 * carry the object hit. SetCollisionAvailable lowers the block flag and sets the sweep's start
 * point. After that SweepMove and OnCollisionEnter both lead to OnSolidContact, where whichever
 * comes first raises the flag and shuts the other out. Trigger contacts bypass the flag.
 */
#include "game/level/hero_collision_handler.h"

#include <cmath>

#include "engine/physics/physics.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "game/course/path_sweep.h"
#include "game/level/hero_custom_collider.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(HeroCollisionHandler) {
  r.Field("SoCloseCollider", &HeroCollisionHandler::SoCloseCollider);
  r.Field("Body", &HeroCollisionHandler::Body);
}

void HeroCollisionHandler::Awake() {
  // The body, its near-miss volume and the ragdoll's bones overlap by design.
  engine::Physics::IgnoreLayerCollision(kHeroLayer, kHeroLayer);
  if (!Body) Body = GetComponent<engine::CapsuleCollider>();
  last_position_ = GetTransform().Position();
}

void HeroCollisionHandler::SetCollisionAvailable() {
  is_block_ = false;
  last_position_ = GetTransform().Position();
}

void HeroCollisionHandler::SweepMove() {
  const engine::Vector3 now = GetTransform().Position();
  const engine::Vector3 from = last_position_;
  // The stored position moves on even when the sweep is skipped, so a later sweep does not cover
  // ground passed while blocked.
  last_position_ = now;
  engine::CapsuleCollider* body = Body.Get();
  if (is_block_ || !body || !body->IsActiveAndEnabled()) return;
  const engine::Vector3 moved = now - from;
  const float distance = moved.Magnitude();
  // Negated so that a NaN distance returns as well; below this line the division by distance is
  // never by zero.
  if (!(distance > 0)) return;

  // The capsule where it stood before this move: its two cap centres, in world space.
  const engine::Transform& t = body->GetTransform();
  const engine::Vector3 scale = t.LossyScale();
  const float radius = body->Radius() * std::max(std::abs(scale.x), std::abs(scale.z));
  // Half the distance between the cap centres: height 2 and radius 0.5 at scale 1 give 1 - 0.5 =
  // 0.5. A capsule no taller than its diameter gives 0, a plain sphere.
  const float half = std::max(0.0f, body->Height() * 0.5f * std::abs(scale.y) - radius);
  engine::Vector3 axis = body->Direction() == engine::ColliderAxis::X   ? t.Right()
                         : body->Direction() == engine::ColliderAxis::Z ? t.Forward()
                                                                        : t.Up();
  const engine::Vector3 center = t.TransformPoint(body->Center()) - moved;
  engine::RaycastHit hit;
  engine::QueryFilter obstacles{.LayerMask = 1u << kObstacleLayer};
  if (engine::Physics::CapsuleCast(center - axis * half, center + axis * half, radius, moved / distance, distance,
                                   &hit, obstacles) &&
      hit.Collider)
    OnSolidContact(*hit.Collider);
}

void HeroCollisionHandler::OnCollisionEnter(const engine::Collision& collision) {
  if (is_block_ || !collision.Collider) return;
  OnSolidContact(*collision.Collider);
}

void HeroCollisionHandler::OnSolidContact(engine::Collider& other) {
  if (is_block_) return;
  // Raised before the event, so a subscriber that calls SetCollisionAvailable keeps its new state.
  is_block_ = true;
  other.SetEnabled(false);
  CollidedEvent.Invoke(&other.GetObject());
  if (CustomCollider* so_close = SoCloseCollider.Get()) so_close->Refresh();
}

void HeroCollisionHandler::OnTriggerEnter(engine::Collider& other) {
  CollidedEvent.Invoke(&other.GetObject());
  if (CustomCollider* so_close = SoCloseCollider.Get()) so_close->Refresh();
}

}  // namespace Brannoc
