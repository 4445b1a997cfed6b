// Rigid bodies: what makes an object move under physics.
//
//   auto* rb = crate->AddComponent<engine::Rigidbody>();   // dynamic, 1 kg, gravity on
//   crate->AddComponent<engine::BoxCollider>();             // its shape (colliders below count too)
//   rb->AddForce({0, 300, 0}, engine::ForceMode::IMPULSE);
//   rb->SetIsKinematic(true);                               // now it follows its transform
//
// A dynamic body moves under gravity, forces and contacts, and writes its pose to its transform
// after every physics step. A kinematic body follows its transform (code or tweens move it);
// other bodies bounce off it, and it is never put to sleep. Switching between the two keeps the
// current pose. Velocities are in units per second, angular velocities in radians per second
// about world axes.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

namespace physics_detail {
struct BodyRecord;
class World;
}  // namespace physics_detail

enum class ForceMode {
  FORCE,            // continuous: units of mass × acceleration, spread over the next physics step
  IMPULSE,          // instant change of momentum: mass × velocity
  VELOCITY_CHANGE,  // instant change of velocity, whatever the mass
  ACCELERATION,     // continuous, whatever the mass: acceleration over the next physics step
};

class Rigidbody : public Component {
  BRANNOC_COMPONENT(Rigidbody)
 public:
  float Mass() const { return mass_; }
  void SetMass(float mass);  // above zero; other values are logged and ignored
  bool IsKinematic() const { return is_kinematic_; }
  void SetIsKinematic(bool kinematic);
  bool UseGravity() const { return use_gravity_; }
  void SetUseGravity(bool use);
  // Linear and angular drag: each step the velocity is divided by (1 + drag × step).
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angular_drag_; }
  void SetAngularDrag(float drag);
  // A body with frozen rotation never turns under forces or contacts.
  bool FreezeRotation() const { return freeze_rotation_; }
  void SetFreezeRotation(bool freeze);

  Vector3 Velocity() const;
  void SetVelocity(Vector3 velocity);  // ignored by kinematic bodies (their motion sets it)
  Vector3 AngularVelocity() const;
  void SetAngularVelocity(Vector3 radians_per_second);

  // Forces act on the centre of mass; kinematic bodies ignore them. FORCE and ACCELERATION add up
  // until the next physics step; IMPULSE and VELOCITY_CHANGE change the velocity now.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::FORCE);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::FORCE);  // in the body's frame
  void AddForceAtPosition(Vector3 force, Vector3 world_position, ForceMode mode = ForceMode::FORCE);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::FORCE);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::FORCE);  // in the body's frame

  // The centre of mass in world space (the colliders' volumes decide it; the origin without any).
  Vector3 WorldCenterOfMass() const;
  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

 private:
  friend class physics_detail::World;
  void OnEnable() override;
  void OnDisable() override;
  void Changed();  // a setting changed: the world rebuilds the body before it is used next
  physics_detail::World* WorldForUse() const;

  float mass_ = 1.0f;
  bool is_kinematic_ = false;
  bool use_gravity_ = true;
  float drag_ = 0.0f;
  float angular_drag_ = 0.05f;
  bool freeze_rotation_ = false;
  // Kept while the body is outside a world, applied when it enters one.
  Vector3 velocity_, angular_velocity_;
  physics_detail::BodyRecord* record_ = nullptr;
};

}  // namespace engine
