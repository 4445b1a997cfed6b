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
  if (!(drag > 0) || !(step > 0)) return 0;
  float d = 1.0f - std::pow(1.0f + drag * step, -1.0f / step);
  return std::clamp(d, 0.0f, 1.0f);
}

}  // namespace

// Kinematic bodies are read from their transforms through this before every step; dynamic bodies
// write their transforms in WritePoses, parents before children.
class BodyMotionState : public btMotionState {
 public:
  explicit BodyMotionState(BodyRecord& r) : r_(r) {}
  void getWorldTransform(btTransform& out) const override {
    out = Bt(Pose::Of(r_.component->GetTransform()) * r_.com);
  }
  void setWorldTransform(const btTransform&) override {}

 private:
  BodyRecord& r_;
};

BodyRecord::BodyRecord() = default;
BodyRecord::~BodyRecord() = default;

void World::AddBodyToWorld(BodyRecord& r) {
  if (r.in_world) return;
  world_->addRigidBody(r.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  r.in_world = true;
  if (r.built_kinematic) {
    r.body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    r.body->forceActivationState(ACTIVE_TAG);
    r.body->setDeactivationTime(0);
  }
  PlaceTriggerObjects(r);
  for (ColliderRecord* c : r.triggers) AddObjectToWorld(*c);
}

void World::RemoveBodyFromWorld(BodyRecord& r) {
  for (ColliderRecord* c : r.triggers) RemoveObjectFromWorld(*c);
  if (r.in_world) world_->removeRigidBody(r.body.get());
  r.in_world = false;
}

void World::RebuildBody(BodyRecord& b) {
  b.structure_dirty = false;
  Rigidbody& rb = *b.component;
  const bool kinematic = rb.IsKinematic();

  // The motion carries over a rebuild; a kinematic body that becomes dynamic starts still.
  Vector3 v = rb.velocity_, w = rb.angular_velocity_;
  if (b.ever_built) {
    if (b.built_kinematic) v = w = Vector3::Zero();
    else {
      v = Ev(b.body->getLinearVelocity());
      w = Ev(b.body->getAngularVelocity());
    }
  }
  for (auto& j : joints_)
    if (j->a == &b || j->b == &b) DropConstraint(*j);
  RemoveBodyFromWorld(b);

  if (!b.compound) b.compound = std::make_unique<btCompoundShape>(true);
  while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);

  const float mass = rb.Mass();
  btVector3 inertia(0, 0, 0);
  btCollisionShape* shape = nullptr;
  if (b.solids.empty()) {
    if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
    shape = b.empty.get();
    b.com = Pose{};
    // Without colliders: the inertia of a ball half a unit across.
    inertia = btVector3(1, 1, 1) * (0.1f * mass);
  } else {
    float total = 0;
    for (ColliderRecord* c : b.solids) total += c->volume;
    std::vector<btScalar> masses;
    for (ColliderRecord* c : b.solids) {
      b.compound->addChildShape(Bt(c->local), c->shape.get());
      masses.push_back(total > 1e-12f ? mass * c->volume / total : mass / float(b.solids.size()));
    }
    btTransform principal;
    b.compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    b.com = Ep(principal);
    btTransform to_body = principal.inverse();
    for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
      b.compound->updateChildTransform(i, to_body * Bt(b.solids[size_t(i)]->local), i + 1 == b.compound->getNumChildShapes());
    shape = b.compound.get();
  }
  for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], btScalar(1e-6f) * mass);

  if (!b.body) {
    b.motion = std::make_unique<BodyMotionState>(b);
    btRigidBody::btRigidBodyConstructionInfo info(0, b.motion.get(), shape, btVector3(0, 0, 0));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(TAG_BODY);
  } else {
    b.body->setCollisionShape(shape);
  }
  btRigidBody& body = *b.body;
  int flags = body.getCollisionFlags();
  if (kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(mass, inertia);
  }
  body.setCenterOfMassTransform(Bt(Pose::Of(rb.GetTransform()) * b.com));
  body.updateInertiaTensor();
  body.setLinearVelocity(kinematic ? btVector3(0, 0, 0) : Bt(v));
  body.setAngularVelocity(kinematic ? btVector3(0, 0, 0) : Bt(w));
  body.clearForces();
  // Thin, fast parts (a thrown limb) are swept so they do not pass through what they meet.
  float smallest = 1e9f;
  for (ColliderRecord* c : b.solids) {
    ShapeSpec s = ShapeSpec::Of(*c->component, c->scale_seen);
    float e = s.kind == Collider::Kind::BOX ? std::min(s.half_extents.x, std::min(s.half_extents.y, s.half_extents.z))
              : s.kind == Collider::Kind::CYLINDER ? std::min(s.radius, s.half_extents[s.axis])
                                                   : s.radius;
    smallest = std::min(smallest, e);
  }
  if (!kinematic && !b.solids.empty()) {
    body.setCcdMotionThreshold(smallest);
    body.setCcdSweptSphereRadius(smallest * 0.8f);
  } else {
    body.setCcdMotionThreshold(0);
  }
  b.built_kinematic = kinematic;
  b.ever_built = true;
  b.force = b.torque = b.acceleration = b.angular_acceleration = Vector3::Zero();
  ApplySettings(b, b.damping_step > 0 ? b.damping_step : last_step_);
  AddBodyToWorld(b);
  b.version_seen = rb.GetTransform().Version();
}

void World::ApplySettings(BodyRecord& b, float step) {
  b.settings_dirty = false;
  if (!b.body) return;
  Rigidbody& rb = *b.component;
  btRigidBody& body = *b.body;
  const bool dynamic = !b.built_kinematic;
  // The world never sets a body's gravity: this does, so that UseGravity holds.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(dynamic && rb.UseGravity() ? Bt(system_.Gravity()) : btVector3(0, 0, 0));
  body.setDamping(DampingFor(rb.Drag(), step), DampingFor(rb.AngularDrag(), step));
  b.damping_step = step;
  body.setAngularFactor(rb.FreezeRotation() ? 0.0f : 1.0f);
  if (rb.FreezeRotation()) body.setAngularVelocity(btVector3(0, 0, 0));
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
}

// ---- rigid body access --------------------------------------------------------------------------

Vector3 World::Velocity(BodyRecord& r) {
  Prepare();
  if (!r.body) return r.component->velocity_;
  return Ev(r.body->getLinearVelocity());
}

void World::SetVelocity(BodyRecord& r, Vector3 v) {
  Prepare();
  r.component->velocity_ = v;
  if (!r.body || r.built_kinematic) return;
  r.body->setLinearVelocity(Bt(v));
  if (v != Vector3::Zero()) r.body->activate(true);
}

Vector3 World::AngularVelocity(BodyRecord& r) {
  Prepare();
  if (!r.body) return r.component->angular_velocity_;
  return Ev(r.body->getAngularVelocity());
}

void World::SetAngularVelocity(BodyRecord& r, Vector3 w) {
  Prepare();
  r.component->angular_velocity_ = w;
  if (!r.body || r.built_kinematic) return;
  r.body->setAngularVelocity(Bt(w) * r.body->getAngularFactor());
  if (w != Vector3::Zero()) r.body->activate(true);
}

void World::AddForce(BodyRecord& r, Vector3 f, ForceMode mode) {
  Prepare();
  if (!r.body || r.built_kinematic) return;
  btRigidBody& body = *r.body;
  switch (mode) {
    case ForceMode::FORCE: r.force += f; break;
    case ForceMode::ACCELERATION: r.acceleration += f; break;
    case ForceMode::IMPULSE: body.applyCentralImpulse(Bt(f)); break;
    case ForceMode::VELOCITY_CHANGE: body.setLinearVelocity(body.getLinearVelocity() + Bt(f)); break;
  }
  body.activate(true);
}

void World::AddForceAtPosition(BodyRecord& r, Vector3 f, Vector3 position, ForceMode mode) {
  Prepare();
  if (!r.body || r.built_kinematic) return;
  btRigidBody& body = *r.body;
  Vector3 arm = position - Ev(body.getCenterOfMassPosition());
  const float mass = r.component->Mass();
  switch (mode) {
    case ForceMode::FORCE:
      r.force += f;
      r.torque += Vector3::Cross(arm, f);
      break;
    case ForceMode::ACCELERATION:
      r.force += f * mass;
      r.torque += Vector3::Cross(arm, f * mass);
      break;
    case ForceMode::IMPULSE: body.applyImpulse(Bt(f), Bt(arm)); break;
    case ForceMode::VELOCITY_CHANGE: body.applyImpulse(Bt(f * mass), Bt(arm)); break;
  }
  body.activate(true);
}

void World::AddTorque(BodyRecord& r, Vector3 t, ForceMode mode) {
  Prepare();
  if (!r.body || r.built_kinematic) return;
  btRigidBody& body = *r.body;
  switch (mode) {
    case ForceMode::FORCE: r.torque += t; break;
    case ForceMode::ACCELERATION: r.angular_acceleration += t; break;
    case ForceMode::IMPULSE: body.applyTorqueImpulse(Bt(t)); break;
    case ForceMode::VELOCITY_CHANGE:
      body.setAngularVelocity(body.getAngularVelocity() + Bt(t) * body.getAngularFactor());
      break;
  }
  body.activate(true);
}

Vector3 World::WorldCenterOfMass(BodyRecord& r) {
  Prepare();
  if (!r.body) return r.component->GetTransform().Position();
  return (Pose::Of(r.component->GetTransform()) * r.com).position;
}

bool World::IsSleeping(BodyRecord& r) {
  Prepare();
  return r.body && r.in_world && !r.built_kinematic && !r.body->isActive();
}

void World::WakeUp(BodyRecord& r) {
  Prepare();
  if (r.body && !r.built_kinematic) r.body->activate(true);
}

void World::Sleep(BodyRecord& r) {
  Prepare();
  if (!r.body || r.built_kinematic) return;
  r.body->setLinearVelocity(btVector3(0, 0, 0));
  r.body->setAngularVelocity(btVector3(0, 0, 0));
  r.body->setActivationState(ISLAND_SLEEPING);
}

}  // namespace engine::physics_detail
