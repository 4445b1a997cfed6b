// Joints: Bullet's constraints between two bodies (or a body and the world), made from the rest pose.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include "engine/physics/physics_bullet.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace engine::physics_detail {

namespace {

// A rotation whose first column is `x` and second as close to `y` as square to x allows.
btQuaternion FrameFromAxes(btVector3 x, btVector3 y) {
  if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
  x.normalize();
  y -= x * x.dot(y);
  if (y.length2() < 1e-8f) {
    // Any direction square to x will do.
    y = std::fabs(x.x()) < 0.9f ? btVector3(1, 0, 0).cross(x) : btVector3(0, 1, 0).cross(x);
  }
  y.normalize();
  btVector3 z = x.cross(y);
  btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  btQuaternion q;
  m.getRotation(q);
  return q;
}

}  // namespace

void World::DropConstraint(JointRecord& j) {
  if (j.Constraint) {
    world_->removeConstraint(j.Constraint.get());
    j.Constraint.reset();
  }
  j.A = j.B = nullptr;
}

void World::LinkJoint(JointRecord& j) {
  if (j.Constraint) return;
  Joint& joint = *j.Component;
  auto body_of = [&](Rigidbody* rb) -> BodyRecord* {
    if (!rb || rb->IsDestroyed() || !rb->record_ || rb->record_->World != this) return nullptr;
    BodyRecord* r = rb->record_;
    return r->Body && r->InWorld ? r : nullptr;
  };
  Rigidbody* own = nullptr;
  for (const auto& comp : joint.GetObject().Components())
    if ((own = dynamic_cast<Rigidbody*>(comp.get())) && !own->IsDestroyed()) break;
  BodyRecord* a = body_of(own);
  Rigidbody* connected = joint.ConnectedBody.Get();
  if (connected != j.ConnectedSeen) {
    j.ConnectedSeen = connected;
    j.FramesDirty = true;
  }
  BodyRecord* b = body_of(connected);
  if (!a) return;
  if (connected && !b) return;                                   // waits for the other body
  if (!connected && !joint.ConnectedBody.IsUnset()) return;      // the other body is gone
  if (a == b) return;

  if (j.FramesDirty) {
    j.FramesDirty = false;
    const Transform& ta = own->GetTransform();
    Vector3 anchor = ta.TransformPoint(joint.Anchor);
    btVector3 axis = Bt(ta.TransformDirection(joint.Axis));
    btQuaternion rot = btQuaternion::getIdentity();
    if (joint.JointKind() == Joint::Kind::CONE_TWIST) {
      auto& cone = static_cast<ConeTwistJoint&>(joint);
      rot = FrameFromAxes(axis, Bt(ta.TransformDirection(cone.SwingAxis)));
    } else if (joint.JointKind() == Joint::Kind::HINGE) {
      // Bullet turns a hinge about its frame's third axis.
      btVector3 z = axis.length2() > 1e-12f ? axis.normalized() : btVector3(1, 0, 0);
      btVector3 x = std::fabs(z.y()) < 0.9f ? btVector3(0, 1, 0).cross(z) : btVector3(1, 0, 0).cross(z);
      x.normalize();
      btVector3 y = z.cross(x);
      btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
      m.getRotation(rot);
    }
    Pose frame_world{anchor, Eq(rot)};
    j.FrameA = Pose::Of(ta).Inverse() * frame_world;
    if (connected) {
      const Transform& tb = connected->GetTransform();
      Pose at_b = frame_world;
      if (joint.AutoConfigureConnectedAnchor) joint.ConnectedAnchor = tb.InverseTransformPoint(anchor);
      else at_b.Position = tb.TransformPoint(joint.ConnectedAnchor);
      j.FrameB = Pose::Of(tb).Inverse() * at_b;
    } else {
      j.FrameB = frame_world;
      if (joint.AutoConfigureConnectedAnchor) joint.ConnectedAnchor = anchor;
      else j.FrameB.Position = joint.ConnectedAnchor;
    }
  }

  btRigidBody& rba = *a->Body;
  btRigidBody& rbb = b ? *b->Body : btTypedConstraint::getFixedBody();
  btTransform fa = Bt(a->Com.Inverse() * j.FrameA);
  btTransform fb = b ? Bt(b->Com.Inverse() * j.FrameB) : Bt(j.FrameB);
  constexpr float rad = Mathf::Deg2Rad;
  switch (joint.JointKind()) {
    case Joint::Kind::HINGE: {
      auto& hinge = static_cast<HingeJoint&>(joint);
      auto c = std::make_unique<btHingeConstraint>(rba, rbb, fa, fb, false);
      if (hinge.UseLimits) {
        float lo = std::min(hinge.Limits.Min, hinge.Limits.Max), hi = std::max(hinge.Limits.Min, hinge.Limits.Max);
        c->setLimit(lo * rad, hi * rad);
      }
      j.Constraint = std::move(c);
      break;
    }
    case Joint::Kind::CONE_TWIST: {
      auto& cone = static_cast<ConeTwistJoint&>(joint);
      float lo = std::min(cone.LowTwistLimit, cone.HighTwistLimit), hi = std::max(cone.LowTwistLimit, cone.HighTwistLimit);
      // Bullet's twist range is symmetric: turn the connected frame to the middle of ours.
      float middle = (lo + hi) * 0.5f;
      fb.setBasis(fb.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), middle * rad)));
      auto c = std::make_unique<btConeTwistConstraint>(rba, rbb, fa, fb);
      // Bullet swings about its frame's z (span 1) and y (span 2); y is our SwingAxis.
      c->setLimit(std::max(cone.Swing2Limit, 0.0f) * rad, std::max(cone.Swing1Limit, 0.0f) * rad, (hi - lo) * 0.5f * rad);
      j.Constraint = std::move(c);
      break;
    }
    case Joint::Kind::FIXED:
      j.Constraint = std::make_unique<btFixedConstraint>(rba, rbb, fa, fb);
      break;
  }
  // Between bodies that both follow their transforms a joint has nothing to do until one is let go
  // (which rebuilds it).
  j.Constraint->setEnabled(!(a->BuiltKinematic && (!b || b->BuiltKinematic)));
  world_->addConstraint(j.Constraint.get(), !joint.EnableCollision);
  j.A = a;
  j.B = b;
  rba.activate(true);
  if (b) rbb.activate(true);
}

}  // namespace engine::physics_detail
