/*
 * Registers the four collider shapes, ties each collider to the physics world of its scene, and
 * guards the values its setters accept. Enabling hands the collider to the world, and from then on
 * record_ is the way back to that world for shape changes and removal. The setters refuse bad
 * values, return early when nothing changes, then store the value and call ShapeChanged. While
 * record_ is null they only store.
 */
#include "engine/physics/collider.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace engine {

// Registered by getter and setter, not by field, so a value written through the registration meets
// the same checks as one set from code.
BRANNOC_REGISTER_COMPONENT(BoxCollider) {
  r.Property("IsTrigger", &Collider::IsTrigger, &Collider::SetIsTrigger);
  r.Property("Center", &Collider::Center, &Collider::SetCenter);
  r.Property("Size", &BoxCollider::Size, &BoxCollider::SetSize);
}

BRANNOC_REGISTER_COMPONENT(SphereCollider) {
  r.Property("IsTrigger", &Collider::IsTrigger, &Collider::SetIsTrigger);
  r.Property("Center", &Collider::Center, &Collider::SetCenter);
  r.Property("Radius", &SphereCollider::Radius, &SphereCollider::SetRadius);
}

BRANNOC_REGISTER_COMPONENT(CapsuleCollider) {
  r.Property("IsTrigger", &Collider::IsTrigger, &Collider::SetIsTrigger);
  r.Property("Center", &Collider::Center, &Collider::SetCenter);
  r.Property("Radius", &AxialCollider::Radius, &AxialCollider::SetRadius);
  r.Property("Height", &AxialCollider::Height, &AxialCollider::SetHeight);
  r.Property("Direction", &AxialCollider::Direction, &AxialCollider::SetDirection);
}

BRANNOC_REGISTER_COMPONENT(CylinderCollider) {
  r.Property("IsTrigger", &Collider::IsTrigger, &Collider::SetIsTrigger);
  r.Property("Center", &Collider::Center, &Collider::SetCenter);
  r.Property("Radius", &AxialCollider::Radius, &AxialCollider::SetRadius);
  r.Property("Height", &AxialCollider::Height, &AxialCollider::SetHeight);
  r.Property("Direction", &AxialCollider::Direction, &AxialCollider::SetDirection);
}

// Either lookup may give null; the collider is then enabled but belongs to no world.
void Collider::OnEnable() {
  if (PhysicsSystem* physics = PhysicsSystem::Instance())
    if (physics_detail::World* w = physics->WorldOf(GetObject().GetScene(), true)) w->Add(*this);
}

// Goes through the record's own world, so removal needs neither the PhysicsSystem nor the object's
// scene.
void Collider::OnDisable() {
  if (record_) record_->World->Remove(*this);
}

void Collider::ShapeChanged() {
  if (record_) record_->World->ColliderChanged(*record_);
}

// NaN fails the first comparison and infinity the second. Zero passes, so a flat box is allowed.
bool Collider::AcceptSize(float value, const char* what) const {
  if (value >= 0 && std::isfinite(value)) return true;
  Log::Error(std::string("Collider ") + what + " must be zero or more; " + std::to_string(value) + " ignored",
             Name());
  return false;
}

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == is_trigger_) return;
  is_trigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(Vector3 center) {
  if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) {
    Log::Error("Collider centre must be finite", Name());
    return;
  }
  if (center == center_) return;
  center_ = center;
  ShapeChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
  if (!record_) return nullptr;
  // Brings the world up to date before Owner is read, so this const getter can still make the
  // world do work.
  record_->World->Prepare();
  // Preparing may have let this collider go (its object left the scene), so look again.
  return record_ && record_->Owner ? record_->Owner->Component : nullptr;
}

void BoxCollider::SetSize(Vector3 size) {
  // All three edges are checked before any is stored: {4, -1, 2} keeps the whole old size, and
  // logs once because the test stops at the first bad edge.
  if (!AcceptSize(size.x, "size") || !AcceptSize(size.y, "size") || !AcceptSize(size.z, "size")) return;
  if (size == size_) return;
  size_ = size;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  if (!AcceptSize(radius, "radius") || radius == radius_) return;
  radius_ = radius;
  ShapeChanged();
}

void AxialCollider::SetRadius(float radius) {
  if (!AcceptSize(radius, "radius") || radius == radius_) return;
  radius_ = radius;
  ShapeChanged();
}

void AxialCollider::SetHeight(float height) {
  // Height is not compared with the radius: with radius 0.5, a height of 0.6 is stored as given.
  if (!AcceptSize(height, "height") || height == height_) return;
  height_ = height;
  ShapeChanged();
}

void AxialCollider::SetDirection(ColliderAxis direction) {
  // A cast can put any number in the enum, so 3 is refused here and the old axis stays.
  if (int(direction) < 0 || int(direction) > 2) {
    Log::Error("Collider direction must be X, Y or Z", Name());
    return;
  }
  if (direction == direction_) return;
  direction_ = direction;
  ShapeChanged();
}

}  // namespace engine
