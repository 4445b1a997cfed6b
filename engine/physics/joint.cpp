/*
 * Registers the three joint kinds, defines how their limits are saved, loaded and copied, and ties
 * joints to the physics world of their scene. Joint settings are public fields, so writing one
 * tells the world nothing until SetChanged is called. Enabling hands the joint to the world, and
 * record_ leads back to it for changes and removal.
 */
#include "engine/physics/joint.h"

#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace engine {

// Limits are saved as [min, max].
template <>
struct FieldCodec<JointLimits> {
  static void Save(const JointLimits& v, nlohmann::json& j, SaveContext&) { j = {v.Min, v.Max}; }
  static void Load(JointLimits& v, const nlohmann::json& j, LoadContext& ctx) {
    // Read into a local array first, so a failed read reports the error and leaves v as it was.
    // Min and Max are not compared.
    float f[2];
    if (!detail::ReadFloats(j, f, 2, 2, nullptr)) return ctx.Error("expected [min, max]");
    v = {f[0], f[1]};
  }
  static void Copy(const JointLimits& s, JointLimits& d, CopyContext&) { d = s; }
};

namespace {
// A template because each joint kind registers through its own TypeBuilder, while these fields all
// come from Joint.
template <class T>
void JointFields(TypeBuilder<T>& r) {
  r.Field("ConnectedBody", &Joint::ConnectedBody);
  r.Field("Anchor", &Joint::Anchor);
  r.Field("Axis", &Joint::Axis);
  r.Field("AutoConfigureConnectedAnchor", &Joint::AutoConfigureConnectedAnchor);
  r.Field("ConnectedAnchor", &Joint::ConnectedAnchor);
  r.Field("EnableCollision", &Joint::EnableCollision);
}
}  // namespace

BRANNOC_REGISTER_COMPONENT(HingeJoint) {
  JointFields(r);
  r.Field("UseLimits", &HingeJoint::UseLimits);
  r.Field("Limits", &HingeJoint::Limits);
}

BRANNOC_REGISTER_COMPONENT(ConeTwistJoint) {
  JointFields(r);
  r.Field("SwingAxis", &ConeTwistJoint::SwingAxis);
  r.Field("LowTwistLimit", &ConeTwistJoint::LowTwistLimit);
  r.Field("HighTwistLimit", &ConeTwistJoint::HighTwistLimit);
  r.Field("Swing1Limit", &ConeTwistJoint::Swing1Limit);
  r.Field("Swing2Limit", &ConeTwistJoint::Swing2Limit);
}

BRANNOC_REGISTER_COMPONENT(FixedJoint) { JointFields(r); }

void Joint::OnEnable() {
  if (PhysicsSystem* physics = PhysicsSystem::Instance())
    if (physics_detail::World* w = physics->WorldOf(GetObject().GetScene(), true)) w->Add(*this);
}

void Joint::OnDisable() {
  if (record_) record_->World->Remove(*this);
}

// Does nothing without a record.
void Joint::SetChanged() {
  if (record_) record_->World->JointChanged(*record_);
}

}  // namespace engine
