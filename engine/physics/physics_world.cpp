// The world of one scene: making and tearing it down, registration of components, preparing and
// syncing it with the transforms, and the step.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_bullet.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace engine::physics_detail {

namespace {

bool SamePose(const Pose& a, const Pose& b) {
  return Near(a.position, b.position, 1e-6f) && std::fabs(Quaternion::Dot(a.rotation, b.rotation)) >= 1 - 1e-9f;
}

class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const World& w) : world_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return world_.ObjectsMayTouch(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                  static_cast<const btCollisionObject*>(p1->m_clientObject));
  }

 private:
  const World& world_;
};

void PreTick(btDynamicsWorld* w, btScalar) { static_cast<World*>(w->getWorldUserInfo())->BeforeTick(); }
void PostTick(btDynamicsWorld* w, btScalar) { static_cast<World*>(w->getWorldUserInfo())->AfterTick(); }

int Depth(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.Parent(); p; p = p->Parent()) ++d;
  return d;
}

}  // namespace

Pose Pose::Of(const Transform& t) { return {t.Position(), t.Rotation()}; }

ColliderRecord::~ColliderRecord() = default;
JointRecord::~JointRecord() = default;

// ---- the world ----------------------------------------------------------------------------------

World::World(PhysicsSystem& system, Scene& scene) : system_(system), scene_(&scene) {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  filter_ = std::make_unique<PairFilter>(*this);
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(Bt(system.Gravity()));
  // Objects that move are updated by hand (Sync) or are awake; sleeping and static ones keep theirs.
  world_->setForceUpdateAllAabbs(false);
  world_->setInternalTickCallback(&PreTick, this, true);
  world_->setInternalTickCallback(&PostTick, this, false);
}

World::~World() {
  for (auto& j : joints_) {
    if (j->component) j->component->record_ = nullptr;
    DropConstraint(*j);
  }
  for (auto& c : colliders_) {
    if (c->component) c->component->record_ = nullptr;
    RemoveObjectFromWorld(*c);
  }
  for (auto& b : bodies_) {
    if (b->component) b->component->record_ = nullptr;
    RemoveBodyFromWorld(*b);
    if (b->compound)
      while (b->compound->getNumChildShapes() > 0) b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
  }
  joints_.clear();
  bodies_.clear();
  colliders_.clear();
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  config_.reset();
  filter_.reset();
}

// ---- registration -------------------------------------------------------------------------------

void World::Add(Rigidbody& rb) {
  auto r = std::make_unique<BodyRecord>();
  r->world = this;
  r->component = &rb;
  rb.record_ = r.get();
  bodies_.push_back(std::move(r));
  owners_dirty_ = structure_dirty_ = true;
}

void World::Remove(Rigidbody& rb) {
  BodyRecord* r = rb.record_;
  if (!r || r->world != this) return;
  if (r->body && !r->built_kinematic) {
    rb.velocity_ = Ev(r->body->getLinearVelocity());
    rb.angular_velocity_ = Ev(r->body->getAngularVelocity());
  }
  for (auto& j : joints_)
    if (j->a == r || j->b == r) DropConstraint(*j);
  for (auto& c : colliders_)
    if (c->owner == r) {
      Unplace(*c);
      c->owner = nullptr;
    }
  RemoveBodyFromWorld(*r);
  rb.record_ = nullptr;
  r->component = nullptr;
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](auto& p) { return p.get() == r; });
  if (it != bodies_.end()) bodies_.erase(it);
  owners_dirty_ = structure_dirty_ = true;
}

void World::Add(Collider& c) {
  auto r = std::make_unique<ColliderRecord>();
  r->world = this;
  r->component = &c;
  r->id = next_collider_id_++;
  c.record_ = r.get();
  colliders_.push_back(std::move(r));
  owners_dirty_ = structure_dirty_ = true;
}

void World::Remove(Collider& c) {
  ColliderRecord* r = c.record_;
  if (!r || r->world != this) return;
  EndPairsOf(*r);
  Unplace(*r);
  for (auto& other : colliders_) EraseValue(other->ignored, r->id);
  c.record_ = nullptr;
  r->component = nullptr;
  auto it = std::find_if(colliders_.begin(), colliders_.end(), [&](auto& p) { return p.get() == r; });
  if (it != colliders_.end()) colliders_.erase(it);
}

void World::Add(Joint& j) {
  auto r = std::make_unique<JointRecord>();
  r->world = this;
  r->component = &j;
  j.record_ = r.get();
  joints_.push_back(std::move(r));
  structure_dirty_ = true;
}

void World::Remove(Joint& j) {
  JointRecord* r = j.record_;
  if (!r || r->world != this) return;
  DropConstraint(*r);
  j.record_ = nullptr;
  auto it = std::find_if(joints_.begin(), joints_.end(), [&](auto& p) { return p.get() == r; });
  if (it != joints_.end()) joints_.erase(it);
}

void World::BodyChanged(BodyRecord& r, bool structure) {
  (structure ? r.structure_dirty : r.settings_dirty) = true;
  structure_dirty_ = true;
}

void World::ColliderChanged(ColliderRecord& r) {
  r.shape_dirty = true;
  structure_dirty_ = true;
}

void World::JointChanged(JointRecord& r) {
  DropConstraint(r);
  r.frames_dirty = true;
  structure_dirty_ = true;
}

void World::TakeStrays(std::vector<Component*>& out) {
  std::vector<Component*> found;
  for (auto& b : bodies_)
    if (b->component->GetObject().GetScene() != scene_) found.push_back(b->component);
  for (auto& c : colliders_)
    if (c->component->GetObject().GetScene() != scene_) found.push_back(c->component);
  for (auto& j : joints_)
    if (j->component->GetObject().GetScene() != scene_) found.push_back(j->component);
  // Joints first, bodies last: nothing left in this world points at a body that has gone.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    if (auto* j = dynamic_cast<Joint*>(*it)) Remove(*j);
    else if (auto* c = dynamic_cast<Collider*>(*it)) Remove(*c);
    else if (auto* rb = dynamic_cast<Rigidbody*>(*it)) Remove(*rb);
  }
  out.insert(out.end(), found.begin(), found.end());
}

// ---- preparing and syncing ----------------------------------------------------------------------

void World::Prepare() {
  if (!structure_dirty_ && !owners_dirty_) return;
  // Rebuilding may find more to rebuild (a body's change moves its colliders): loop until settled.
  for (int guard = 0; guard < 4 && (structure_dirty_ || owners_dirty_); ++guard) {
    structure_dirty_ = false;
    if (owners_dirty_) ResolveOwners();
    for (auto& c : colliders_)
      if (c->shape_dirty || !c->placed || c->trigger != c->component->IsTrigger()) Place(*c);
    for (auto& b : bodies_)
      if (b->structure_dirty) RebuildBody(*b);
    for (auto& b : bodies_)
      if (b->settings_dirty) ApplySettings(*b, b->damping_step > 0 ? b->damping_step : last_step_);
    structure_dirty_ = false;
    for (auto& j : joints_) LinkJoint(*j);
  }
}

void World::Sync(bool before_step) {
  Prepare();
  for (auto& j : joints_)
    if (j->component->ConnectedBody.Get() != j->connected_seen) {
      DropConstraint(*j);
      structure_dirty_ = true;
    }
  for (auto& c : colliders_) {
    if (!c->placed) continue;
    Object& o = c->component->GetObject();
    if (o.Layer() != c->layer) {
      c->layer = o.Layer();
      RefreshPairs(*c);
    }
    const Transform& t = o.GetTransform();
    uint64_t v = t.Version();
    if (v == c->version_seen) continue;
    c->version_seen = v;
    if (!Near(Abs(t.LossyScale()), c->scale_seen, 1e-6f)) {
      c->shape_dirty = true;
      structure_dirty_ = true;
      continue;
    }
    if (!ChainHolds(*c)) {
      // Moved in the hierarchy: it may belong to another body now.
      owners_dirty_ = true;
      continue;
    }
    Pose local = ShapePoseInOwner(*c);
    if (!c->owner) {
      c->local = local;
      c->object->setWorldTransform(Bt(local));
      world_->updateSingleAabb(c->object.get());
    } else if (!SamePose(local, c->local)) {
      c->local = local;
      if (!c->trigger) {
        // A collider moved on its body: the body takes its new shape (and mass) before the step.
        c->owner->structure_dirty = true;
        structure_dirty_ = true;
      }
    }
  }
  Prepare();
  for (auto& b : bodies_) {
    if (!b->in_world) continue;
    const Transform& t = b->component->GetTransform();
    uint64_t v = t.Version();
    if (v != b->version_seen && !(before_step && b->built_kinematic)) {
      b->version_seen = v;
      btTransform pose = Bt(Pose::Of(t) * b->com);
      if (b->built_kinematic) {
        // The motion state reads the same pose at the step; the velocity is measured from the last one.
        b->body->setWorldTransform(pose);
      } else {
        b->body->setCenterOfMassTransform(pose);
        b->body->activate(true);
      }
      world_->updateSingleAabb(b->body.get());
    }
    if (!before_step) PlaceTriggerObjects(*b);  // the step places them itself (BeforeTick)
  }
}

// ---- the step -----------------------------------------------------------------------------------

void World::Step(float dt) {
  if (!(dt > 0)) return;
  last_step_ = dt;
  Sync(true);
  for (auto& b : bodies_) {
    if (!b->in_world || b->built_kinematic) {
      b->force = b->torque = b->acceleration = b->angular_acceleration = Vector3::Zero();
      continue;
    }
    btRigidBody& body = *b->body;
    if (b->damping_step != dt) ApplySettings(*b, dt);
    Vector3 f = b->force + b->acceleration * b->component->Mass();
    btVector3 tau = Bt(b->torque);
    if (b->angular_acceleration != Vector3::Zero()) {
      const btMatrix3x3& inv = body.getInvInertiaTensorWorld();
      if (std::fabs(inv.determinant()) > 1e-20f) tau += inv.inverse() * Bt(b->angular_acceleration);
    }
    if (f != Vector3::Zero() || !tau.fuzzyZero()) {
      body.applyCentralForce(Bt(f));
      body.applyTorque(tau);
      body.activate(true);
    }
    b->force = b->torque = b->acceleration = b->angular_acceleration = Vector3::Zero();
  }
  // One step of exactly dt: a changed fixed step takes effect at once, with no substeps of its own.
  world_->stepSimulation(dt, 0);
  WritePoses();
}

void World::BeforeTick() {
  for (auto& b : bodies_) {
    if (!b->in_world) continue;
    btRigidBody& body = *b->body;
    b->velocity_before = Ev(body.getLinearVelocity());
    b->angular_before = Ev(body.getAngularVelocity());
    b->com_before = Ev(body.getWorldTransform().getOrigin());
    b->was_active = body.isActive();
    PlaceTriggerObjects(*b);
  }
}

void World::WritePoses() {
  std::vector<std::pair<int, BodyRecord*>> moved;
  for (auto& b : bodies_)
    if (b->in_world && !b->built_kinematic && (b->was_active || b->body->isActive()))
      moved.push_back({Depth(b->component->GetTransform()), b.get()});
  // Parents first: placing a parent moves its children, which are placed after it.
  std::stable_sort(moved.begin(), moved.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (auto& [depth, b] : moved) {
    Pose p = Ep(b->body->getWorldTransform()) * b->com.Inverse();
    b->component->GetTransform().SetPositionAndRotation(p.position, p.rotation);
  }
  // What moved here is not a move by code.
  for (auto& [depth, b] : moved) {
    b->version_seen = b->component->GetTransform().Version();
    for (ColliderRecord* c : b->solids) c->version_seen = c->component->GetTransform().Version();
    for (ColliderRecord* c : b->triggers) c->version_seen = c->component->GetTransform().Version();
  }
}

void World::SetGravity(Vector3 g) {
  world_->setGravity(Bt(g));
  for (auto& b : bodies_) b->settings_dirty = true;
  structure_dirty_ = true;
}

}  // namespace engine::physics_detail
