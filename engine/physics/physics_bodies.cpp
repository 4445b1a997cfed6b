// Rigid bodies: building a body from its colliders and settings, and the rigid body calls
// (velocities, forces, sleep).
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_bullet.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/transform.h"

namespace engine::physics_detail {

namespace {

// Bodies at rest below these speeds (units/s, radians/s) for two seconds go to sleep.
constexpr float kSleepLinear = 0.08f;
constexpr float kSleepAngular = 0.1f;

// Drag as the engines players know it (velocity divided by 1 + drag × step each step), in Bullet's
// damping terms (velocity multiplied by (1 - damping) ^ step).
float DampingFor(float drag, float step) {
  // Written as negated comparisons so that NaN is refused along with zero and negative values; a
  // zero step would divide by zero in the exponent below.
  if (!(drag > 0) || !(step > 0)) return 0;
  // Solves (1 - d) ^ step = 1 / (1 + drag × step) for d. With drag 1 and step 0.02, d = 1 - 1.02 ^
  // -50 ≈ 0.628, and 0.372 ^ 0.02 gives back 1 / 1.02 each step.
  float d = 1.0f - std::pow(1.0f + drag * step, -1.0f / step);
  return std::clamp(d, 0.0f, 1.0f);
}

}  // namespace

// Kinematic bodies are read from their transforms through this before every step; dynamic bodies
// write their transforms in WritePoses, parents before children.
class BodyMotionState : public btMotionState {
 public:
  explicit BodyMotionState(BodyRecord& r) : r_(r) {}
  // Bullet puts a body's origin at its centre of mass, so the object's pose is followed by Com on
  // the way out.
  void getWorldTransform(btTransform& out) const override {
    out = Bt(Pose::Of(r_.Component->GetTransform()) * r_.Com);
  }
  void setWorldTransform(const btTransform&) override {}

 private:
  BodyRecord& r_;
};

BodyRecord::BodyRecord() = default;
BodyRecord::~BodyRecord() = default;

void World::AddBodyToWorld(BodyRecord& r) {
  if (r.InWorld) return;
  // All groups and masks are open because layers are filtered by PairAllowed. Bullet's default
  // masks for kinematic bodies would also drop their pairs with static and other kinematic ones.
  world_->addRigidBody(r.Body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  r.InWorld = true;
  if (r.BuiltKinematic) {
    r.Body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Forced, because setActivationState does not leave DISABLE_DEACTIVATION, the state a body has
    // after being kinematic.
    r.Body->forceActivationState(ACTIVE_TAG);
    r.Body->setDeactivationTime(0);
  }
  // A body's triggers are collision objects of their own, not children of its compound, so they
  // are placed and added separately.
  PlaceTriggerObjects(r);
  for (ColliderRecord* c : r.Triggers) AddObjectToWorld(*c);
}

void World::RemoveBodyFromWorld(BodyRecord& r) {
  for (ColliderRecord* c : r.Triggers) RemoveObjectFromWorld(*c);
  if (r.InWorld) world_->removeRigidBody(r.Body.get());
  r.InWorld = false;
}

// Builds the body anew from the component's settings and its Solids. The Bullet body itself is
// created once and then altered while out of the world; the order of the steps below matters.
void World::RebuildBody(BodyRecord& b) {
  b.StructureDirty = false;
  Rigidbody& rb = *b.Component;
  const bool kinematic = rb.IsKinematic();

  // The motion carries over a rebuild; a kinematic body that becomes dynamic starts still.
  Vector3 v = rb.velocity_, w = rb.angular_velocity_;
  // Before the first build, the velocities stored on the component are the starting motion, so a
  // value set while there was no body yet still counts.
  if (b.EverBuilt) {
    if (b.BuiltKinematic) v = w = Vector3::Zero();
    else {
      v = Ev(b.Body->getLinearVelocity());
      w = Ev(b.Body->getAngularVelocity());
    }
  }
  // Constraints hold frames relative to Com, which may change here. Dropping them also lets
  // LinkJoint make them again, since it returns early while a constraint exists.
  for (auto& j : joints_)
    if (j->A == &b || j->B == &b) DropConstraint(*j);
  RemoveBodyFromWorld(b);

  if (!b.Compound) b.Compound = std::make_unique<btCompoundShape>(true);
  while (b.Compound->getNumChildShapes() > 0) b.Compound->removeChildShapeByIndex(b.Compound->getNumChildShapes() - 1);

  const float mass = rb.Mass();
  btVector3 inertia(0, 0, 0);
  btCollisionShape* shape = nullptr;
  // A body without solid colliders still needs a shape; the empty one touches nothing, and Com is
  // the object's own pose.
  if (b.Solids.empty()) {
    if (!b.Empty) b.Empty = std::make_unique<btEmptyShape>();
    shape = b.Empty.get();
    b.Com = Pose{};
    // Without colliders: the inertia of a ball half a unit across.
    inertia = btVector3(1, 1, 1) * (0.1f * mass);
  } else {
    float total = 0;
    for (ColliderRecord* c : b.Solids) total += c->Volume;
    std::vector<btScalar> masses;
    // Child i of the compound is Solids[i]; ColliderAt relies on this order. Mass is shared by
    // volume: mass 10 over volumes 1 and 3 gives 2.5 and 7.5. If the volumes add up to almost
    // nothing, the shares are equal.
    for (ColliderRecord* c : b.Solids) {
      b.Compound->addChildShape(Bt(c->Local), c->Shape.get());
      masses.push_back(total > 1e-12f ? mass * c->Volume / total : mass / float(b.Solids.size()));
    }
    btTransform principal;
    // Bullet keeps only a diagonal inertia, so this finds the frame at the centre of mass in which
    // the inertia is diagonal.
    b.Compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    b.Com = Ep(principal);
    // Moving the origin to Com must not move the colliders, so each child is shifted back by its
    // inverse. Equal colliders at x = 0 and x = 2 put Com at x = 1 and the children at -1 and 1.
    // The bounds are recomputed once, with the last child.
    btTransform to_body = principal.inverse();
    for (int i = 0; i < b.Compound->getNumChildShapes(); ++i)
      b.Compound->updateChildTransform(i, to_body * Bt(b.Solids[size_t(i)]->Local), i + 1 == b.Compound->getNumChildShapes());
    shape = b.Compound.get();
  }
  // Bullet reads a zero inertia as infinite, and the body would never turn about that axis.
  for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], btScalar(1e-6f) * mass);

  if (!b.Body) {
    // The motion state and the user pointer both refer to this record, so it must keep its address
    // as long as the body lives.
    b.Motion = std::make_unique<BodyMotionState>(b);
    btRigidBody::btRigidBodyConstructionInfo info(0, b.Motion.get(), shape, btVector3(0, 0, 0));
    b.Body = std::make_unique<btRigidBody>(info);
    b.Body->setUserPointer(&b);
    b.Body->setUserIndex(TAG_BODY);
  } else {
    b.Body->setCollisionShape(shape);
  }
  btRigidBody& body = *b.Body;
  // The flags are written before setMassProps in both branches: it sets the static flag for zero
  // mass and clears it otherwise, and writing the old flags afterwards would undo that.
  int flags = body.getCollisionFlags();
  if (kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(mass, inertia);
  }
  body.setCenterOfMassTransform(Bt(Pose::Of(rb.GetTransform()) * b.Com));
  body.updateInertiaTensor();
  body.setLinearVelocity(kinematic ? btVector3(0, 0, 0) : Bt(v));
  body.setAngularVelocity(kinematic ? btVector3(0, 0, 0) : Bt(w));
  body.clearForces();
  // Thin, fast parts (a thrown limb) are swept so they do not pass through what they meet.
  float smallest = 1e9f;
  // Finds the smallest half thickness of any solid. A box with half extents (0.5, 0.1, 1) gives
  // 0.1: the body is then swept as a ball of radius 0.08 once it moves more than 0.1 in a step,
  // which is 5 units/s at a step of 0.02.
  for (ColliderRecord* c : b.Solids) {
    ShapeSpec s = ShapeSpec::Of(*c->Component, c->ScaleSeen);
    float e = s.Kind == Collider::Kind::BOX ? std::min(s.HalfExtents.x, std::min(s.HalfExtents.y, s.HalfExtents.z))
              : s.Kind == Collider::Kind::CYLINDER ? std::min(s.Radius, s.HalfExtents[s.Axis])
                                                   : s.Radius;
    smallest = std::min(smallest, e);
  }
  if (!kinematic && !b.Solids.empty()) {
    body.setCcdMotionThreshold(smallest);
    body.setCcdSweptSphereRadius(smallest * 0.8f);
  } else {
    body.setCcdMotionThreshold(0);
  }
  b.BuiltKinematic = kinematic;
  b.EverBuilt = true;
  b.Force = b.Torque = b.Acceleration = b.AngularAcceleration = Vector3::Zero();
  // Must come before the body is added: Bullet gives an added body the world's gravity unless the
  // flag set in here forbids it.
  ApplySettings(b, b.DampingStep > 0 ? b.DampingStep : last_step_);
  AddBodyToWorld(b);
  b.VersionSeen = rb.GetTransform().Version();
}

void World::ApplySettings(BodyRecord& b, float step) {
  b.SettingsDirty = false;
  if (!b.Body) return;
  Rigidbody& rb = *b.Component;
  btRigidBody& body = *b.Body;
  const bool dynamic = !b.BuiltKinematic;
  // The world never sets a body's gravity: this does, so that UseGravity holds.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(dynamic && rb.UseGravity() ? Bt(system_.Gravity()) : btVector3(0, 0, 0));
  body.setDamping(DampingFor(rb.Drag(), step), DampingFor(rb.AngularDrag(), step));
  // The same drag gives another damping at another step (drag 1: 0.628 at 0.02, 0.630 at 0.01), so
  // the step used is remembered.
  b.DampingStep = step;
  body.setAngularFactor(rb.FreezeRotation() ? 0.0f : 1.0f);
  // The angular factor only blocks new turning; spin the body already has must be cleared by hand.
  if (rb.FreezeRotation()) body.setAngularVelocity(btVector3(0, 0, 0));
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
}

// ---- rigid body access --------------------------------------------------------------------------

Vector3 World::Velocity(BodyRecord& r) {
  Prepare();
  if (!r.Body) return r.Component->velocity_;
  return Ev(r.Body->getLinearVelocity());
}

void World::SetVelocity(BodyRecord& r, Vector3 v) {
  Prepare();
  // Stored even without a body, for RebuildBody to start from. A kinematic body goes no further.
  r.Component->velocity_ = v;
  if (!r.Body || r.BuiltKinematic) return;
  r.Body->setLinearVelocity(Bt(v));
  // A sleeping body is not moved by the solver, so it must be woken; setting zero leaves a sleeper
  // asleep.
  if (v != Vector3::Zero()) r.Body->activate(true);
}

Vector3 World::AngularVelocity(BodyRecord& r) {
  Prepare();
  if (!r.Body) return r.Component->angular_velocity_;
  return Ev(r.Body->getAngularVelocity());
}

void World::SetAngularVelocity(BodyRecord& r, Vector3 w) {
  Prepare();
  r.Component->angular_velocity_ = w;
  if (!r.Body || r.BuiltKinematic) return;
  // Setting the velocity directly bypasses the angular factor, so it is applied here to keep
  // FreezeRotation.
  r.Body->setAngularVelocity(Bt(w) * r.Body->getAngularFactor());
  if (w != Vector3::Zero()) r.Body->activate(true);
}

void World::AddForce(BodyRecord& r, Vector3 f, ForceMode mode) {
  Prepare();
  if (!r.Body || r.BuiltKinematic) return;
  btRigidBody& body = *r.Body;
  // The first two modes gather in the record, while the last two change the velocity at once. With
  // mass 2, an f of 10 adds 5 units/s as an impulse and 10 as a velocity change.
  switch (mode) {
    case ForceMode::FORCE: r.Force += f; break;
    case ForceMode::ACCELERATION: r.Acceleration += f; break;
    case ForceMode::IMPULSE: body.applyCentralImpulse(Bt(f)); break;
    case ForceMode::VELOCITY_CHANGE: body.setLinearVelocity(body.getLinearVelocity() + Bt(f)); break;
  }
  body.activate(true);
}

void World::AddForceAtPosition(BodyRecord& r, Vector3 f, Vector3 position, ForceMode mode) {
  Prepare();
  if (!r.Body || r.BuiltKinematic) return;
  btRigidBody& body = *r.Body;
  Vector3 arm = position - Ev(body.getCenterOfMassPosition());
  const float mass = r.Component->Mass();
  switch (mode) {
    case ForceMode::FORCE:
      r.Force += f;
      r.Torque += Vector3::Cross(arm, f);
      break;
    case ForceMode::ACCELERATION:
      // Turned into a force, so that the turning still depends on the inertia. Mass 2, f = (0, 3,
      // 0) and arm (1, 0, 0) add force (0, 6, 0) and torque (0, 0, 6).
      r.Force += f * mass;
      r.Torque += Vector3::Cross(arm, f * mass);
      break;
    case ForceMode::IMPULSE: body.applyImpulse(Bt(f), Bt(arm)); break;
    case ForceMode::VELOCITY_CHANGE: body.applyImpulse(Bt(f * mass), Bt(arm)); break;
  }
  body.activate(true);
}

void World::AddTorque(BodyRecord& r, Vector3 t, ForceMode mode) {
  Prepare();
  if (!r.Body || r.BuiltKinematic) return;
  btRigidBody& body = *r.Body;
  switch (mode) {
    case ForceMode::FORCE: r.Torque += t; break;
    case ForceMode::ACCELERATION: r.AngularAcceleration += t; break;
    case ForceMode::IMPULSE: body.applyTorqueImpulse(Bt(t)); break;
    case ForceMode::VELOCITY_CHANGE:
      body.setAngularVelocity(body.getAngularVelocity() + Bt(t) * body.getAngularFactor());
      break;
  }
  body.activate(true);
}

Vector3 World::WorldCenterOfMass(BodyRecord& r) {
  Prepare();
  if (!r.Body) return r.Component->GetTransform().Position();
  return (Pose::Of(r.Component->GetTransform()) * r.Com).Position;
}

bool World::IsSleeping(BodyRecord& r) {
  Prepare();
  return r.Body && r.InWorld && !r.BuiltKinematic && !r.Body->isActive();
}

void World::WakeUp(BodyRecord& r) {
  Prepare();
  if (r.Body && !r.BuiltKinematic) r.Body->activate(true);
}

void World::Sleep(BodyRecord& r) {
  Prepare();
  if (!r.Body || r.BuiltKinematic) return;
  // Cleared first, or the old motion would resume on waking.
  r.Body->setLinearVelocity(btVector3(0, 0, 0));
  r.Body->setAngularVelocity(btVector3(0, 0, 0));
  r.Body->setActivationState(ISLAND_SLEEPING);
}

}  // namespace engine::physics_detail
