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
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped.
  return Near(a.Position, b.Position, 1e-6f) && std::fabs(Quaternion::Dot(a.Rotation, b.Rotation)) >= 1 - 1e-9f;
}

// Asked by Bullet's pair cache when two bounds begin to overlap. The answer is not asked again
// while the pair lasts, which is why a changed rule needs RefreshPairs.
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

// The world pointer comes from the user info set in the constructor. Bullet keeps one such pointer
// for both callbacks, so both registrations must pass the same `this`.
void PreTick(btDynamicsWorld* w, btScalar) { static_cast<World*>(w->getWorldUserInfo())->BeforeTick(); }
void PostTick(btDynamicsWorld* w, btScalar) { static_cast<World*>(w->getWorldUserInfo())->AfterTick(); }

// Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms, about 4 MB made
// and written through up front in every world. A scene of this game has a few dozen bodies with at
// most a few dozen touching pairs; past the pools Bullet takes each further one from the heap, so
// a busier scene works the same.
constexpr int kManifoldPool = 256;
constexpr int kAlgorithmPool = 256;

// Number of ancestors, 0 for a root. WritePoses sorts by it.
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
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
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
  // Constraints refer to bodies, so they go first. Every component also loses its record pointer,
  // since it may outlive this world.
  for (auto& j : joints_) {
    if (j->Component) j->Component->record_ = nullptr;
    DropConstraint(*j);
  }
  for (auto& c : colliders_) {
    if (c->Component) c->Component->record_ = nullptr;
    RemoveObjectFromWorld(*c);
  }
  for (auto& b : bodies_) {
    if (b->Component) b->Component->record_ = nullptr;
    RemoveBodyFromWorld(*b);
    // The shapes belong to the collider records; the compound just points to them and is emptied
    // before either side is freed.
    if (b->Compound)
      while (b->Compound->getNumChildShapes() > 0) b->Compound->removeChildShapeByIndex(b->Compound->getNumChildShapes() - 1);
  }
  joints_.clear();
  bodies_.clear();
  colliders_.clear();
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  config_.reset();
  // Goes last because the pair cache holds a plain pointer to it for as long as the broadphase
  // lives.
  filter_.reset();
}

// ---- registration -------------------------------------------------------------------------------

void World::Add(Rigidbody& rb) {
  // Makes the record alone; the Bullet body is built by a later Prepare. Owners are marked dirty
  // because colliders on or below this object may now belong to it.
  auto r = std::make_unique<BodyRecord>();
  r->World = this;
  r->Component = &rb;
  rb.record_ = r.get();
  bodies_.push_back(std::move(r));
  owners_dirty_ = structure_dirty_ = true;
}

void World::Remove(Rigidbody& rb) {
  BodyRecord* r = rb.record_;
  if (!r || r->World != this) return;
  // Hands the simulated velocity back to the component, so it is not lost with the record. A
  // kinematic body's velocity is not copied.
  if (r->Body && !r->BuiltKinematic) {
    rb.velocity_ = Ev(r->Body->getLinearVelocity());
    rb.angular_velocity_ = Ev(r->Body->getAngularVelocity());
  }
  for (auto& j : joints_)
    if (j->A == r || j->B == r) DropConstraint(*j);
  for (auto& c : colliders_)
    if (c->Owner == r) {
      // Before Owner is cleared, because Unplace finds the body's lists and compound through it.
      Unplace(*c);
      c->Owner = nullptr;
    }
  RemoveBodyFromWorld(*r);
  rb.record_ = nullptr;
  r->Component = nullptr;
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](auto& p) { return p.get() == r; });
  if (it != bodies_.end()) bodies_.erase(it);
  owners_dirty_ = structure_dirty_ = true;
}

void World::Add(Collider& c) {
  auto r = std::make_unique<ColliderRecord>();
  r->World = this;
  r->Component = &c;
  // Ids are not reused within a world, so an id in an Ignored list cannot come to mean another
  // collider.
  r->Id = next_collider_id_++;
  c.record_ = r.get();
  colliders_.push_back(std::move(r));
  owners_dirty_ = structure_dirty_ = true;
}

void World::Remove(Collider& c) {
  ColliderRecord* r = c.record_;
  if (!r || r->World != this) return;
  // The pairs are ended while the record still has its component and its place in the world.
  EndPairsOf(*r);
  Unplace(*r);
  for (auto& other : colliders_) EraseValue(other->Ignored, r->Id);
  c.record_ = nullptr;
  r->Component = nullptr;
  auto it = std::find_if(colliders_.begin(), colliders_.end(), [&](auto& p) { return p.get() == r; });
  if (it != colliders_.end()) colliders_.erase(it);
}

void World::Add(Joint& j) {
  auto r = std::make_unique<JointRecord>();
  r->World = this;
  r->Component = &j;
  j.record_ = r.get();
  joints_.push_back(std::move(r));
  // Owners stay as they are: a joint does not change which body a collider belongs to.
  structure_dirty_ = true;
}

void World::Remove(Joint& j) {
  JointRecord* r = j.record_;
  if (!r || r->World != this) return;
  DropConstraint(*r);
  j.record_ = nullptr;
  auto it = std::find_if(joints_.begin(), joints_.end(), [&](auto& p) { return p.get() == r; });
  if (it != joints_.end()) joints_.erase(it);
}

void World::BodyChanged(BodyRecord& r, bool structure) {
  (structure ? r.StructureDirty : r.SettingsDirty) = true;
  structure_dirty_ = true;
}

void World::ColliderChanged(ColliderRecord& r) {
  r.ShapeDirty = true;
  structure_dirty_ = true;
}

void World::JointChanged(JointRecord& r) {
  // The old constraint goes at once, so it cannot act with outdated settings; Prepare then offers
  // the joint to LinkJoint again.
  DropConstraint(r);
  r.FramesDirty = true;
  structure_dirty_ = true;
}

void World::TakeStrays(std::vector<Component*>& out) {
  // Collected first, because Remove erases from the lists being looped over.
  std::vector<Component*> found;
  for (auto& b : bodies_)
    if (b->Component->GetObject().GetScene() != scene_) found.push_back(b->Component);
  for (auto& c : colliders_)
    if (c->Component->GetObject().GetScene() != scene_) found.push_back(c->Component);
  for (auto& j : joints_)
    if (j->Component->GetObject().GetScene() != scene_) found.push_back(j->Component);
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
    // The order matters: owners decide where a collider is placed, placing marks bodies for
    // rebuilding, and joints need finished bodies.
    if (owners_dirty_) ResolveOwners();
    for (auto& c : colliders_)
      if (c->ShapeDirty || !c->Placed || c->Trigger != c->Component->IsTrigger()) Place(*c);
    for (auto& b : bodies_)
      if (b->StructureDirty) RebuildBody(*b);
    for (auto& b : bodies_)
      if (b->SettingsDirty) ApplySettings(*b, b->DampingStep > 0 ? b->DampingStep : last_step_);
    // Marks raised by the passes above have been served by now. Another round follows if linking
    // joints sets the mark again or owners are still dirty.
    structure_dirty_ = false;
    for (auto& j : joints_) LinkJoint(*j);
  }
}

// Compares version numbers to find transforms moved by code since the last look, and carries those
// moves into Bullet. Prepare runs before, so there are placed objects to move, and again after,
// for what the collider loop marked.
void World::Sync(bool before_step) {
  Prepare();
  for (auto& j : joints_)
    if (j->Component->ConnectedBody.Get() != j->ConnectedSeen) {
      DropConstraint(*j);
      structure_dirty_ = true;
    }
  for (auto& c : colliders_) {
    if (!c->Placed) continue;
    Object& o = c->Component->GetObject();
    if (o.Layer() != c->Layer) {
      c->Layer = o.Layer();
      RefreshPairs(*c);
    }
    const Transform& t = o.GetTransform();
    uint64_t v = t.Version();
    if (v == c->VersionSeen) continue;
    c->VersionSeen = v;
    // A new scale needs a new shape. Marking it dirty is enough, since the second Prepare places
    // the collider with fresh poses.
    if (!Near(Abs(t.LossyScale()), c->ScaleSeen, 1e-6f)) {
      c->ShapeDirty = true;
      structure_dirty_ = true;
      continue;
    }
    if (!ChainHolds(*c)) {
      // Moved in the hierarchy: it may belong to another body now.
      owners_dirty_ = true;
      continue;
    }
    Pose local = ShapePoseInOwner(*c);
    if (!c->Owner) {
      c->Local = local;
      c->Object->setWorldTransform(Bt(local));
      world_->updateSingleAabb(c->Object.get());
    } else if (!SamePose(local, c->Local)) {
      c->Local = local;
      if (!c->Trigger) {
        // A collider moved on its body: the body takes its new shape (and mass) before the step.
        c->Owner->StructureDirty = true;
        structure_dirty_ = true;
      }
    }
  }
  Prepare();
  for (auto& b : bodies_) {
    if (!b->InWorld) continue;
    const Transform& t = b->Component->GetTransform();
    uint64_t v = t.Version();
    if (v != b->VersionSeen && !(before_step && b->BuiltKinematic)) {
      b->VersionSeen = v;
      // From the object's pose to its centre of mass, which is what Bullet moves; WritePoses goes
      // the other way with the inverse.
      btTransform pose = Bt(Pose::Of(t) * b->Com);
      if (b->BuiltKinematic) {
        // The motion state reads the same pose at the step; the velocity is measured from the last one.
        b->Body->setWorldTransform(pose);
      } else {
        b->Body->setCenterOfMassTransform(pose);
        // A sleeping body that code has moved must wake, or it could stay hanging where it was
        // put.
        b->Body->activate(true);
      }
      world_->updateSingleAabb(b->Body.get());
    }
    if (!before_step) PlaceTriggerObjects(*b);  // the step places them itself (BeforeTick)
  }
}

// ---- the step -----------------------------------------------------------------------------------

void World::Step(float dt) {
  // Written this way so that NaN is refused along with zero and negative steps.
  if (!(dt > 0)) return;
  last_step_ = dt;
  Sync(true);
  for (auto& b : bodies_) {
    if (!b->InWorld || b->BuiltKinematic) {
      // Forces given to a body that cannot use them are dropped, so they do not burst out once it
      // turns dynamic.
      b->Force = b->Torque = b->Acceleration = b->AngularAcceleration = Vector3::Zero();
      continue;
    }
    btRigidBody& body = *b->Body;
    // The applied damping belongs to one step length, so a new length needs the settings again.
    if (b->DampingStep != dt) ApplySettings(*b, dt);
    // Acceleration is multiplied by mass so that Bullet's division cancels it: 3 on a mass of 2 is
    // a force of 6 and again an acceleration of 3.
    Vector3 f = b->Force + b->Acceleration * b->Component->Mass();
    btVector3 tau = Bt(b->Torque);
    if (b->AngularAcceleration != Vector3::Zero()) {
      const btMatrix3x3& inv = body.getInvInertiaTensorWorld();
      // Torque is inertia times angular acceleration, and Bullet offers the inverse inertia. If
      // that has a zero axis it cannot be inverted, and the angular acceleration is left out.
      if (std::fabs(inv.determinant()) > 1e-20f) tau += inv.inverse() * Bt(b->AngularAcceleration);
    }
    // Only a real push wakes the body; doing this without one would keep resting bodies from
    // sleeping.
    if (f != Vector3::Zero() || !tau.fuzzyZero()) {
      body.applyCentralForce(Bt(f));
      body.applyTorque(tau);
      body.activate(true);
    }
    b->Force = b->Torque = b->Acceleration = b->AngularAcceleration = Vector3::Zero();
  }
  // One step of exactly dt: a changed fixed step takes effect at once, with no substeps of its own.
  world_->stepSimulation(dt, 0);
  WritePoses();
}

void World::BeforeTick() {
  for (auto& b : bodies_) {
    if (!b->InWorld) continue;
    btRigidBody& body = *b->Body;
    // State from before the solver changes it: the tick itself overwrites velocities and position.
    b->VelocityBefore = Ev(body.getLinearVelocity());
    b->AngularBefore = Ev(body.getAngularVelocity());
    b->ComBefore = Ev(body.getWorldTransform().getOrigin());
    b->WasActive = body.isActive();
    PlaceTriggerObjects(*b);
  }
}

void World::WritePoses() {
  std::vector<std::pair<int, BodyRecord*>> moved;
  for (auto& b : bodies_)
    if (b->InWorld && !b->BuiltKinematic && (b->WasActive || b->Body->isActive()))
      moved.push_back({Depth(b->Component->GetTransform()), b.get()});
  // Parents first: placing a parent moves its children, which are placed after it.
  std::stable_sort(moved.begin(), moved.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (auto& [depth, b] : moved) {
    Pose p = Ep(b->Body->getWorldTransform()) * b->Com.Inverse();
    b->Component->GetTransform().SetPositionAndRotation(p.Position, p.Rotation);
  }
  // What moved here is not a move by code.
  for (auto& [depth, b] : moved) {
    b->VersionSeen = b->Component->GetTransform().Version();
    for (ColliderRecord* c : b->Solids) c->VersionSeen = c->Component->GetTransform().Version();
    for (ColliderRecord* c : b->Triggers) c->VersionSeen = c->Component->GetTransform().Version();
  }
}

void World::SetGravity(Vector3 g) {
  world_->setGravity(Bt(g));
  // Bullet passes new world gravity to active bodies alone, so every body is marked to have its
  // settings applied again.
  for (auto& b : bodies_) b->SettingsDirty = true;
  structure_dirty_ = true;
}

}  // namespace engine::physics_detail
