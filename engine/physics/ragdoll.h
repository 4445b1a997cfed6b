// A humanoid ragdoll of eleven capsules: pelvis, spine, head, upper and lower arms and legs, linked
// by cone-twist joints (hips, shoulders, waist, neck) and hinges (knees, elbows).
//
//   engine::RagdollDesc desc;
//   desc.Height = 2;                              // feet at the parent's origin, standing in +y
//   desc.Kinematic = true;                        // rides along until thrown
//   desc.CollidersEnabled = false;
//   engine::Ragdoll body = engine::BuildRagdoll(hero->GetTransform(), desc);
//   ...
//   body.SetKinematic(false);
//   body.SetCollidersEnabled(true);
//   body.Pelvis->AddForce({0, 40, -50}, engine::ForceMode::IMPULSE);
//
// The bones are objects named "Pelvis", "Spine", "Head", "UpperArm.L", "LowerArm.L", "UpperArm.R",
// "LowerArm.R", "UpperLeg.L", "LowerLeg.L", "UpperLeg.R", "LowerLeg.R": the pelvis under the parent,
// spine and legs under the pelvis, head and arms under the spine, each lower limb under its upper
// one. Each bone carries a Rigidbody and a CapsuleCollider, and every bone but the pelvis a joint
// to its parent bone. The figure faces +z with its left side towards -x.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/ref.h"

namespace engine {

class Object;
class Transform;
class Rigidbody;
class CapsuleCollider;
class Joint;

struct RagdollDesc {
  float Height = 1.8f;       // from the soles to the top of the head
  float TotalMass = 20.0f;  // spread over the bones like a person's
  float Drag = 0.05f;
  float AngularDrag = 0.5f;
  bool Kinematic = false;
  bool CollidersEnabled = true;
  int Layer = 0;
};

// Weak handles: the bones belong to the scene and may be destroyed with it.
struct Ragdoll {
  Ref<Object> Root{};  // the pelvis's object
  Ref<Rigidbody> Pelvis{};
  std::vector<Ref<Rigidbody>> Bodies{};           // in the order of the names above
  std::vector<Ref<CapsuleCollider>> Colliders{};  // one per body, same order
  std::vector<Ref<Joint>> Joints{};               // spine, head, arms and legs, lower limbs after upper

  void SetKinematic(bool kinematic) const;
  void SetCollidersEnabled(bool enabled) const;
  void SetVelocity(Vector3 velocity) const;
};

Ragdoll BuildRagdoll(Transform& parent, const RagdollDesc& desc = {});

}  // namespace engine
