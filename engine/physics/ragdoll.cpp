/*
 * Builds a jointed figure of capsules from a table of bones and lets callers switch or move its
 * bodies together afterwards. BuildRagdoll walks the table once: a row becomes an object under its
 * parent bone, with a collider, a rigid body and, except for the pelvis, a joint to the parent's
 * body. One index finds a bone's row, object, body and collider, so the order of the rows matters.
 */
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
  const char* Name;
  // Must be lower than the bone's own index: BuildRagdoll looks the parent up in lists that hold
  // only the rows already built.
  int Parent;           // index of the parent bone, -1 for the pelvis
  Vector3 Center;       // of the capsule
  ColliderAxis Axis;
  float Radius, Length; // capsule, cap to cap
  // The shares add up to 1, so a total of 20 gives the pelvis 3.2 and each lower arm 0.4.
  float Mass;           // share of the total
  engine::Link Link;
  Vector3 Anchor;       // where the joint to the parent sits
  // The left elbow turns about +y and the right about -y: from -x and from +x, both forearms then
  // swing towards +z, so one range of 0 to 130 serves both.
  Vector3 JointAxis;   // twist axis (cone) or turning axis (hinge)
  Vector3 SwingAxis;
  float TwistLow, TwistHigh, Swing1, Swing2;  // cone limits, degrees
  float HingeMin, HingeMax;                   // hinge limits, degrees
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
  const float s = desc.Height / 1.8f;
  Ragdoll out;
  std::vector<Object*> objects;
  for (const Bone& bone : kBones) {
    Transform* up = bone.Parent < 0 ? &parent : &objects[size_t(bone.Parent)]->GetTransform();
    Vector3 base = bone.Parent < 0 ? Vector3::Zero() : kBones[bone.Parent].Center * s;
    Object* o = Object::Create(bone.Name, up);
    o->SetLayer(desc.Layer);
    // Table centres are in the figure's frame and bones are built unrotated, so a plain difference
    // gives the local position: UpperArm.L under Spine gets (-0.36, 0.15, 0) at scale 1.
    o->GetTransform().SetLocalPosition(bone.Center * s - base);
    objects.push_back(o);

    auto* capsule = o->AddComponent<CapsuleCollider>();
    capsule->SetDirection(bone.Axis);
    capsule->SetRadius(bone.Radius * s);
    capsule->SetHeight(bone.Length * s);
    capsule->SetEnabled(desc.CollidersEnabled);

    auto* rb = o->AddComponent<Rigidbody>();
    // SetMass ignores zero and would leave the default of 1, so a total of zero still gives each
    // bone a tiny mass.
    rb->SetMass(std::max(bone.Mass * desc.TotalMass, 1e-3f));
    rb->SetDrag(desc.Drag);
    rb->SetAngularDrag(desc.AngularDrag);
    rb->SetIsKinematic(desc.Kinematic);
    out.Bodies.push_back(rb);
    out.Colliders.push_back(capsule);

    if (bone.Link == Link::NONE) continue;
    Joint* joint = nullptr;
    if (bone.Link == Link::CONE) {
      auto* cone = o->AddComponent<ConeTwistJoint>();
      cone->SwingAxis = bone.SwingAxis;
      cone->LowTwistLimit = bone.TwistLow;
      cone->HighTwistLimit = bone.TwistHigh;
      cone->Swing1Limit = bone.Swing1;
      cone->Swing2Limit = bone.Swing2;
      joint = cone;
    } else {
      auto* hinge = o->AddComponent<HingeJoint>();
      hinge->UseLimits = true;
      hinge->Limits = {bone.HingeMin, bone.HingeMax};
      joint = hinge;
    }
    joint->ConnectedBody = out.Bodies[size_t(bone.Parent)].Get();
    // Relative to the bone's own centre: for LowerArm.L, -0.53 minus -0.68 puts the elbow at x =
    // 0.15.
    joint->Anchor = (bone.Anchor - bone.Center) * s;
    joint->Axis = bone.JointAxis;
    joint->SetChanged();
    // The pelvis adds none, so the joint of bone i is Joints[i - 1].
    out.Joints.push_back(joint);
  }
  out.Root = objects.front();
  out.Pelvis = out.Bodies.front();
  return out;
}

// Bones destroyed since the build give a null handle and are skipped.
void Ragdoll::SetKinematic(bool kinematic) const {
  for (const Ref<Rigidbody>& ref : Bodies)
    if (Rigidbody* rb = ref.Get()) rb->SetIsKinematic(kinematic);
}

void Ragdoll::SetCollidersEnabled(bool enabled) const {
  for (const Ref<CapsuleCollider>& ref : Colliders)
    if (CapsuleCollider* c = ref.Get()) c->SetEnabled(enabled);
}

// Spin is cleared too, so the bones start out moving as one. Kinematic bodies ignore a set
// velocity, so call SetKinematic(false) first.
void Ragdoll::SetVelocity(Vector3 velocity) const {
  for (const Ref<Rigidbody>& ref : Bodies)
    if (Rigidbody* rb = ref.Get()) {
      rb->SetVelocity(velocity);
      rb->SetAngularVelocity(Vector3::Zero());
    }
}

}  // namespace engine
