// HeroRagdoll: the hero's body as 11 bones (the engine's ragdoll, engine/physics/ragdoll.h). It
// rides along kinematic and without colliders; at game over it is thrown up and back toward the
// camera, and when it comes within MinDistToCamera of the camera's z it "hits the screen": the
// crack effect, the callback, and the dead sequence (stuck for 0.2 s, falls away for 1.5 s, hidden).
//
//   ragdoll->OnHeroDie(camera_transform, [this] { OnDeadComplete(); });
//
// A body that never gets near the camera (held up by scenery) hits the screen anyway after
// MaxFlightTime seconds, so a game over always leads on. Shown again (its object deactivated and
// reactivated by the hero mover), the body stands in its first frame's pose, kinematic and
// without colliders.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Rigidbody;
class Collider;
class Transform;
}  // namespace engine

namespace Brannoc {

class HeroRagdoll : public engine::Component {
  BRANNOC_COMPONENT(HeroRagdoll)
 public:
  std::vector<engine::Ref<engine::Rigidbody>> RagdollRigidbodies;
  std::vector<engine::Ref<engine::Collider>> RagdollColliders;
  engine::Ref<engine::Rigidbody> MainRigidbody;
  engine::Vector3 ForceCoeff{0, 1, 1};
  engine::Vector3 Torque;
  engine::Vector3 TorqueOnDead;
  float MinDistToCamera = 3;
  float MaxFlightTime = 3;  // seconds of scaled time
  bool IsFlying = false;
  float CamZPos = 0;
  std::function<void()> OnDeadCompleteCallback;

  // The impulse that throws the body: up by at least 184 and back by at least 192.
  static engine::Vector3 ThrowImpulse(engine::Vector3 to_camera, engine::Vector3 force_coeff);

  void OnHeroDie(engine::Transform& Camera, std::function<void()> Callback);
  void OnDeadComplete();

  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  engine::Routine DeadSequence();
  void SetKinematic(bool kinematic);
  void StopBodies();
  void SetCollidersEnabled(bool enabled);
  // The bones' local poses at the first frame: a body shown again stands in them.
  struct Pose {
    engine::Vector3 Position;
    engine::Quaternion Rotation;
  };
  std::vector<Pose> rest_pose_;
  bool started_ = false;
  float flight_time_ = 0;
};

}  // namespace Brannoc
