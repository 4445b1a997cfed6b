/*
 * Holds a body's settings and passes its calls on to the physics world that simulates it. Enabling
 * the component registers it with its scene's world, and record_ is the link to that world while
 * it lasts. Setters check and store the value, then mark the record so that the world applies it
 * later. Without a record, velocities are kept in the component, while forces, waking and sleeping
 * do nothing.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace engine {

namespace {
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

BRANNOC_REGISTER_COMPONENT(Rigidbody) {
  r.Property("Mass", &Rigidbody::Mass, &Rigidbody::SetMass);
  r.Property("IsKinematic", &Rigidbody::IsKinematic, &Rigidbody::SetIsKinematic);
  r.Property("UseGravity", &Rigidbody::UseGravity, &Rigidbody::SetUseGravity);
  r.Property("Drag", &Rigidbody::Drag, &Rigidbody::SetDrag);
  r.Property("AngularDrag", &Rigidbody::AngularDrag, &Rigidbody::SetAngularDrag);
  r.Property("FreezeRotation", &Rigidbody::FreezeRotation, &Rigidbody::SetFreezeRotation);
}

// Without a physics system or a world the component stays unregistered, and the calls below fall
// back on its own fields.
void Rigidbody::OnEnable() {
  if (PhysicsSystem* physics = PhysicsSystem::Instance())
    if (physics_detail::World* w = physics->WorldOf(GetObject().GetScene(), true)) w->Add(*this);
}

// Goes through the record, not the object's scene: the object may have moved to another scene, and
// the world to leave is the one that holds the record.
void Rigidbody::OnDisable() {
  if (record_) record_->World->Remove(*this);
}

physics_detail::World* Rigidbody::WorldForUse() const { return record_ ? record_->World : nullptr; }

// For mass and motion type, which need the Bullet body rebuilt; the other setters pass false,
// which only has the settings applied again.
void Rigidbody::Changed() {
  if (record_) record_->World->BodyChanged(*record_, true);
}

void Rigidbody::SetMass(float mass) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused along
  // with zero and negative masses. The old mass stays.
  if (!(mass > 0) || !std::isfinite(mass)) {
    Log::Error("Rigidbody mass must be above zero; " + std::to_string(mass) + " ignored", Name());
    return;
  }
  // An unchanged value returns early to spare the body a rebuild.
  if (mass == mass_) return;
  mass_ = mass;
  Changed();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == is_kinematic_) return;
  is_kinematic_ = kinematic;
  Changed();
}

void Rigidbody::SetUseGravity(bool use) {
  if (use == use_gravity_) return;
  use_gravity_ = use;
  if (record_) record_->World->BodyChanged(*record_, false);
}

void Rigidbody::SetDrag(float drag) {
  // Unlike mass, zero is valid here and means no drag; NaN and infinity are refused.
  if (!(drag >= 0) || !std::isfinite(drag)) {
    Log::Error("Rigidbody drag must be zero or more; " + std::to_string(drag) + " ignored", Name());
    return;
  }
  drag_ = drag;
  if (record_) record_->World->BodyChanged(*record_, false);
}

void Rigidbody::SetAngularDrag(float drag) {
  if (!(drag >= 0) || !std::isfinite(drag)) {
    Log::Error("Rigidbody angular drag must be zero or more; " + std::to_string(drag) + " ignored", Name());
    return;
  }
  angular_drag_ = drag;
  if (record_) record_->World->BodyChanged(*record_, false);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  if (freeze == freeze_rotation_) return;
  freeze_rotation_ = freeze;
  if (record_) record_->World->BodyChanged(*record_, false);
}

Vector3 Rigidbody::Velocity() const {
  if (auto* w = WorldForUse()) return w->Velocity(*record_);
  return velocity_;
}

void Rigidbody::SetVelocity(Vector3 velocity) {
  // Stops NaN or infinity before it reaches the simulation, where it would spread to the body's
  // pose.
  if (!Finite(velocity)) return Log::Error("Rigidbody velocity must be finite", Name());
  if (auto* w = WorldForUse()) return w->SetVelocity(*record_, velocity);
  velocity_ = velocity;
}

Vector3 Rigidbody::AngularVelocity() const {
  if (auto* w = WorldForUse()) return w->AngularVelocity(*record_);
  return angular_velocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w_rad) {
  if (!Finite(w_rad)) return Log::Error("Rigidbody angular velocity must be finite", Name());
  if (auto* w = WorldForUse()) return w->SetAngularVelocity(*record_, w_rad);
  angular_velocity_ = w_rad;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (!Finite(force)) return Log::Error("Rigidbody force must be finite", Name());
  // A force given without a world is dropped, not saved for later as a velocity is.
  if (auto* w = WorldForUse()) w->AddForce(*record_, force, mode);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) {
  // Turned into world axes once, at the time of the call; the stored force does not follow the
  // body if it turns before the step. AddForce does the finite check.
  AddForce(GetTransform().TransformDirection(force), mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 world_position, ForceMode mode) {
  if (!Finite(force) || !Finite(world_position)) return Log::Error("Rigidbody force must be finite", Name());
  if (auto* w = WorldForUse()) w->AddForceAtPosition(*record_, force, world_position, mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!Finite(torque)) return Log::Error("Rigidbody torque must be finite", Name());
  if (auto* w = WorldForUse()) w->AddTorque(*record_, torque, mode);
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) {
  AddTorque(GetTransform().TransformDirection(torque), mode);
}

Vector3 Rigidbody::WorldCenterOfMass() const {
  if (auto* w = WorldForUse()) return w->WorldCenterOfMass(*record_);
  // Without a world no centre of mass has been worked out from the colliders, so the object's
  // origin stands in.
  return GetTransform().Position();
}

bool Rigidbody::IsSleeping() const {
  if (auto* w = WorldForUse()) return w->IsSleeping(*record_);
  return false;
}

void Rigidbody::WakeUp() {
  if (auto* w = WorldForUse()) w->WakeUp(*record_);
}

void Rigidbody::Sleep() {
  if (auto* w = WorldForUse()) w->Sleep(*record_);
}

}  // namespace engine
