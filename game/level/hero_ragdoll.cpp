/*
 * Hands the hero's bones to physics for the crash and takes them back afterwards. Start records
 * the rest pose and freezes the bones, and OnHeroDie frees and throws them. Update then watches
 * the flight and, on arrival or timeout, calls OnDeadComplete, which runs the callback and starts
 * the sequence that ends by hiding the object. Activating the object again leads to OnEnable,
 * which restores the recorded pose.
 */
#include "game/level/hero_ragdoll.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/core/constants.h"
#include "game/course/the_object_pool.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(HeroRagdoll) {
  r.Field("RagdollRigidbodies", &HeroRagdoll::RagdollRigidbodies);
  r.Field("RagdollColliders", &HeroRagdoll::RagdollColliders);
  r.Field("MainRigidbody", &HeroRagdoll::MainRigidbody);
  r.Field("ForceCoeff", &HeroRagdoll::ForceCoeff);
  r.Field("Torque", &HeroRagdoll::Torque);
  r.Field("TorqueOnDead", &HeroRagdoll::TorqueOnDead);
  r.Field("MinDistToCamera", &HeroRagdoll::MinDistToCamera);
  r.Field("MaxFlightTime", &HeroRagdoll::MaxFlightTime);
}

engine::Vector3 HeroRagdoll::ThrowImpulse(engine::Vector3 to_camera, engine::Vector3 force_coeff) {
  // The x part is dropped, so the throw has no sideways push. With the default coefficients a
  // to_camera of (3, 5, -300) gives (0, 184, -300): y is raised to its minimum, z is already
  // strong enough.
  return {0, std::max(to_camera.y * force_coeff.y, 184.0f), std::min(to_camera.z * force_coeff.z, -192.0f)};
}

void HeroRagdoll::SetKinematic(bool kinematic) {
  for (const engine::Ref<engine::Rigidbody>& ref : RagdollRigidbodies)
    if (engine::Rigidbody* rb = ref.Get()) rb->SetIsKinematic(kinematic);
}

// Velocities first: a kinematic body ignores them.
void HeroRagdoll::StopBodies() {
  for (const engine::Ref<engine::Rigidbody>& ref : RagdollRigidbodies)
    if (engine::Rigidbody* rb = ref.Get()) {
      rb->SetVelocity(engine::Vector3::Zero());
      rb->SetAngularVelocity(engine::Vector3::Zero());
    }
}

void HeroRagdoll::SetCollidersEnabled(bool enabled) {
  for (const engine::Ref<engine::Collider>& ref : RagdollColliders)
    if (engine::Collider* c = ref.Get()) c->SetEnabled(enabled);
}

void HeroRagdoll::Start() {
  rest_pose_.clear();
  for (const engine::Ref<engine::Rigidbody>& ref : RagdollRigidbodies) {
    const engine::Rigidbody* rb = ref.Get();
    // A missing bone still gets an empty entry, so that index i means the same bone in both lists
    // when OnEnable restores them.
    rest_pose_.push_back(rb ? Pose{rb->GetTransform().LocalPosition(), rb->GetTransform().LocalRotation()} : Pose{});
  }
  started_ = true;
  StopBodies();
  SetKinematic(true);
  SetCollidersEnabled(false);
}

void HeroRagdoll::OnEnable() {
  // The first activation can come before Start, when there is no recorded pose to restore.
  if (!started_) return;
  IsFlying = false;
  StopBodies();
  SetKinematic(true);
  SetCollidersEnabled(false);
  for (size_t i = 0; i < RagdollRigidbodies.size() && i < rest_pose_.size(); ++i)
    if (engine::Rigidbody* rb = RagdollRigidbodies[i].Get()) {
      rb->GetTransform().SetLocalPosition(rest_pose_[i].Position);
      rb->GetTransform().SetLocalRotation(rest_pose_[i].Rotation);
    }
}

void HeroRagdoll::OnHeroDie(engine::Transform& Camera, std::function<void()> Callback) {
  const engine::Vector3 camera = Camera.Position();
  CamZPos = camera.z;
  OnDeadCompleteCallback = std::move(Callback);
  engine::Rigidbody* main = MainRigidbody.Get();
  if (main) main->SetVelocity(engine::Vector3::Zero());
  // The order matters: the bones are freed first so that the zero velocities take hold, and they
  // are stopped before the impulse, which would otherwise be wiped out.
  SetKinematic(false);
  StopBodies();
  SetCollidersEnabled(true);
  if (main) {
    const engine::Vector3 d = camera - GetTransform().Position();
    main->AddForce(ThrowImpulse(d, ForceCoeff) + main->Velocity(), engine::ForceMode::IMPULSE);
    main->AddRelativeTorque(Torque, engine::ForceMode::FORCE);
  }
  flight_time_ = 0;
  IsFlying = true;
}

void HeroRagdoll::Update() {
  if (!IsFlying) return;
  flight_time_ += engine::Time::DeltaTime();
  engine::Rigidbody* main = MainRigidbody.Get();
  // With the camera at z -10 and a limit of 3 this holds once the body is below z -7. The
  // difference is signed, so a body already past the camera counts too.
  const bool at_screen = main && main->GetTransform().Position().z - CamZPos < MinDistToCamera;
  if (!at_screen && flight_time_ < MaxFlightTime) return;
  if (main)
    TheObjectPool::Get(Constants::VFXUIDs::GlassCrack, main->GetTransform().Position() + engine::Vector3(0, 0, -1),
                       engine::Quaternion::Identity());
  OnDeadComplete();
}

void HeroRagdoll::OnDeadComplete() {
  IsFlying = false;
  if (OnDeadCompleteCallback) OnDeadCompleteCallback();
  StopAllRoutines();
  // Checked after the callback, which may have deactivated the object. StopAllRoutines above keeps
  // a second dead sequence from running beside the new one.
  if (GetObject().ActiveInHierarchy()) StartRoutine(DeadSequence());
}

engine::Routine HeroRagdoll::DeadSequence() {
  // Stuck to the screen for a moment...
  if (engine::Rigidbody* main = MainRigidbody.Get()) main->SetVelocity(engine::Vector3::Zero());
  StopBodies();
  SetKinematic(true);
  co_await engine::Seconds(0.2f);
  // ...then it falls away...
  SetKinematic(false);
  if (engine::Rigidbody* main = MainRigidbody.Get()) main->AddTorque(TorqueOnDead, engine::ForceMode::FORCE);
  co_await engine::Seconds(1.5f);
  // ...and is gone until the hero mover shows it again.
  StopBodies();
  SetKinematic(true);
  // Stays last, because deactivating the object ends the routine running on it.
  GetObject().SetActive(false);
}

}  // namespace Brannoc
