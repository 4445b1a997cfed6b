// Joints: links between a rigid body and another one (or the world), for ragdolls and hinged props.
//
//   auto* elbow = forearm->AddComponent<engine::HingeJoint>();   // forearm has a Rigidbody
//   elbow->ConnectedBody = upperArm;                            // empty: linked to the world
//   elbow->Anchor = {0, 0.15f, 0};                              // in forearm's local space
//   elbow->Axis = {1, 0, 0};
//   elbow->UseLimits = true;
//   elbow->Limits = {0, 130};                                   // degrees
//
// A joint sits on an object with a Rigidbody. It takes hold when both bodies are in the world;
// the pose at that moment is the joint's rest pose: limits are measured from it, and with
// AutoConfigureConnectedAnchor the connected anchor is wherever the anchor is then. Linked bodies
// do not collide with each other unless EnableCollision is set. Changing a field re-links the joint
// from the current poses when SetChanged() is called or the joint is enabled again.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
struct JointRecord;
class World;
}  // namespace physics_detail

// An angle range in degrees.
struct JointLimits {
  float Min = 0;
  float Max = 0;
  bool operator==(const JointLimits&) const = default;
};

class Joint : public Component {
 public:
  Ref<Rigidbody> ConnectedBody;              // empty: the joint holds on to the world
  Vector3 Anchor;                            // this object's local space
  Vector3 Axis = Vector3::Right();           // this object's local space
  bool AutoConfigureConnectedAnchor = true;
  Vector3 ConnectedAnchor;                   // the connected body's local space (world space without one)
  bool EnableCollision = false;

  // Re-links the joint from its fields and the current poses before the next step.
  void SetChanged();

  enum class Kind { HINGE, CONE_TWIST, FIXED };
  Kind JointKind() const { return kind_; }

 protected:
  explicit Joint(Kind kind) : kind_(kind) {}
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics_detail::World;
  Kind kind_;
  physics_detail::JointRecord* record_ = nullptr;
};

// Turns about Axis only, within Limits when UseLimits is set. The angle grows as the body turns
// about Axis relative to the connected body (positive is clockwise looking along the axis).
class HingeJoint : public Joint {
  BRANNOC_COMPONENT(HingeJoint)
 public:
  HingeJoint() : Joint(Kind::HINGE) {}
  bool UseLimits = false;
  JointLimits Limits{-90, 90};
};

// A ball joint for ragdoll limbs: it twists about Axis between LowTwistLimit and HighTwistLimit
// (degrees, counted like a hinge's angle about Axis), and swings up to Swing1Limit about SwingAxis
// and up to Swing2Limit about the axis square to both. Limits hold within a step's worth of turn.
class ConeTwistJoint : public Joint {
  BRANNOC_COMPONENT(ConeTwistJoint)
 public:
  ConeTwistJoint() : Joint(Kind::CONE_TWIST) {}
  Vector3 SwingAxis = Vector3::Up();
  float LowTwistLimit = -20;
  float HighTwistLimit = 70;
  float Swing1Limit = 40;
  float Swing2Limit = 40;
};

// Holds the two bodies in their rest pose.
class FixedJoint : public Joint {
  BRANNOC_COMPONENT(FixedJoint)
 public:
  FixedJoint() : Joint(Kind::FIXED) {}
};

}  // namespace engine
