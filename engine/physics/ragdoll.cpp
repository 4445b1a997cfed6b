#include "engine/physics/ragdoll.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"

namespace engine {

namespace {

enum class Link { NONE, CONE, HINGE };

// A standing figure 1.8 tall with its soles at the origin; every number scales with the height.
struct Bone {
  const char* name;
  int parent;           // index of the parent bone, -1 for the pelvis
  Vector3 center;       // of the capsule
  ColliderAxis axis;
  float radius, length; // capsule, cap to cap
  float mass;           // share of the total
  Link link;
  Vector3 anchor;       // where the joint to the parent sits
  Vector3 joint_axis;   // twist axis (cone) or turning axis (hinge)
  Vector3 swing_axis;
  float twist_low, twist_high, swing1, swing2;  // cone limits, degrees
  float hinge_min, hinge_max;                   // hinge limits, degrees
};

// Elbows bend the forearm forward (+z), knees the shin backward; hinge angles grow that way.
const Bone kBones[] = {
    {"Pelvis", -1, {0, 0.95f, 0}, ColliderAxis::X, 0.14f, 0.42f, 0.16f, Link::NONE, {}, {}, {}, 0, 0, 0, 0, 0, 0},
    {"Spine", 0, {0, 1.25f, 0}, ColliderAxis::Y, 0.15f, 0.45f, 0.24f, Link::CONE, {0, 1.05f, 0}, {0, 1, 0}, {1, 0, 0},
     -20, 20, 30, 20, 0, 0},
    {"Head", 1, {0, 1.62f, 0}, ColliderAxis::Y, 0.11f, 0.26f, 0.08f, Link::CONE, {0, 1.48f, 0}, {0, 1, 0}, {1, 0, 0},
     -40, 40, 30, 25, 0, 0},
    {"UpperArm.L", 1, {-0.36f, 1.40f, 0}, ColliderAxis::X, 0.055f, 0.36f, 0.03f, Link::CONE, {-0.17f, 1.40f, 0},
     {-1, 0, 0}, {0, 0, 1}, -30, 30, 70, 50, 0, 0},
    {"LowerArm.L", 3, {-0.68f, 1.40f, 0}, ColliderAxis::X, 0.045f, 0.32f, 0.02f, Link::HINGE, {-0.53f, 1.40f, 0},
     {0, 1, 0}, {}, 0, 0, 0, 0, 0, 130},
    {"UpperArm.R", 1, {0.36f, 1.40f, 0}, ColliderAxis::X, 0.055f, 0.36f, 0.03f, Link::CONE, {0.17f, 1.40f, 0},
     {1, 0, 0}, {0, 0, 1}, -30, 30, 70, 50, 0, 0},
    {"LowerArm.R", 5, {0.68f, 1.40f, 0}, ColliderAxis::X, 0.045f, 0.32f, 0.02f, Link::HINGE, {0.53f, 1.40f, 0},
     {0, -1, 0}, {}, 0, 0, 0, 0, 0, 130},
    {"UpperLeg.L", 0, {-0.11f, 0.66f, 0}, ColliderAxis::Y, 0.075f, 0.46f, 0.12f, Link::CONE, {-0.11f, 0.88f, 0},
     {0, -1, 0}, {1, 0, 0}, -15, 15, 60, 30, 0, 0},
    {"LowerLeg.L", 7, {-0.11f, 0.24f, 0}, ColliderAxis::Y, 0.06f, 0.44f, 0.09f, Link::HINGE, {-0.11f, 0.45f, 0},
     {1, 0, 0}, {}, 0, 0, 0, 0, 0, 140},
    {"UpperLeg.R", 0, {0.11f, 0.66f, 0}, ColliderAxis::Y, 0.075f, 0.46f, 0.12f, Link::CONE, {0.11f, 0.88f, 0},
     {0, -1, 0}, {1, 0, 0}, -15, 15, 60, 30, 0, 0},
    {"LowerLeg.R", 9, {0.11f, 0.24f, 0}, ColliderAxis::Y, 0.06f, 0.44f, 0.09f, Link::HINGE, {0.11f, 0.45f, 0},
     {1, 0, 0}, {}, 0, 0, 0, 0, 0, 140},
};

}  // namespace

Ragdoll BuildRagdoll(Transform& parent, const RagdollDesc& desc) {
  const float s = desc.height / 1.8f;
  Ragdoll out;
  std::vector<Object*> objects;
  for (const Bone& bone : kBones) {
    Transform* up = bone.parent < 0 ? &parent : &objects[size_t(bone.parent)]->GetTransform();
    Vector3 base = bone.parent < 0 ? Vector3::Zero() : kBones[bone.parent].center * s;
    Object* o = Object::Create(bone.name, up);
    o->SetLayer(desc.layer);
    o->GetTransform().SetLocalPosition(bone.center * s - base);
    objects.push_back(o);

    auto* capsule = o->AddComponent<CapsuleCollider>();
    capsule->SetDirection(bone.axis);
    capsule->SetRadius(bone.radius * s);
    capsule->SetHeight(bone.length * s);
    capsule->SetEnabled(desc.colliders_enabled);

    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetMass(std::max(bone.mass * desc.total_mass, 1e-3f));
    rb->SetDrag(desc.drag);
    rb->SetAngularDrag(desc.angular_drag);
    rb->SetIsKinematic(desc.kinematic);
    out.bodies.push_back(rb);
    out.colliders.push_back(capsule);

    if (bone.link == Link::NONE) continue;
    Joint* joint = nullptr;
    if (bone.link == Link::CONE) {
      auto* cone = o->AddComponent<ConeTwistJoint>();
      cone->SwingAxis = bone.swing_axis;
      cone->LowTwistLimit = bone.twist_low;
      cone->HighTwistLimit = bone.twist_high;
      cone->Swing1Limit = bone.swing1;
      cone->Swing2Limit = bone.swing2;
      joint = cone;
    } else {
      auto* hinge = o->AddComponent<HingeJoint>();
      hinge->UseLimits = true;
      hinge->Limits = {bone.hinge_min, bone.hinge_max};
      joint = hinge;
    }
    joint->ConnectedBody = out.bodies[size_t(bone.parent)].Get();
    joint->Anchor = (bone.anchor - bone.center) * s;
    joint->Axis = bone.joint_axis;
    joint->SetChanged();
    out.joints.push_back(joint);
  }
  out.root = objects.front();
  out.pelvis = out.bodies.front();
  return out;
}

void Ragdoll::SetKinematic(bool kinematic) const {
  for (const Ref<Rigidbody>& ref : bodies)
    if (Rigidbody* rb = ref.Get()) rb->SetIsKinematic(kinematic);
}

void Ragdoll::SetCollidersEnabled(bool enabled) const {
  for (const Ref<CapsuleCollider>& ref : colliders)
    if (CapsuleCollider* c = ref.Get()) c->SetEnabled(enabled);
}

void Ragdoll::SetVelocity(Vector3 velocity) const {
  for (const Ref<Rigidbody>& ref : bodies)
    if (Rigidbody* rb = ref.Get()) {
      rb->SetVelocity(velocity);
      rb->SetAngularVelocity(Vector3::Zero());
    }
}

}  // namespace engine
