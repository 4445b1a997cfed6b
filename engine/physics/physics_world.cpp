#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace engine::physics_detail {

namespace {

static_assert(sizeof(btScalar) == sizeof(float), "the engine hands Bullet single-precision values");

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 Ev(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Quaternion Eq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform Bt(const Pose& p) { return btTransform(Bt(p.rotation), Bt(p.position)); }
Pose Ep(const btTransform& t) { return {Ev(t.getOrigin()), Eq(t.getRotation())}; }

// A contact counts as touching from this distance on (Bullet keeps points a little apart too).
constexpr float kTouchDistance = 1e-3f;
// Bodies at rest below these speeds (units/s, radians/s) for two seconds go to sleep.
constexpr float kSleepLinear = 0.08f;
constexpr float kSleepAngular = 0.1f;
constexpr float kMinExtent = 1e-3f;

enum Tag { TAG_BODY = 1, TAG_COLLIDER = 2 };

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool Near(Vector3 a, Vector3 b, float eps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

bool SamePose(const Pose& a, const Pose& b) {
  return Near(a.position, b.position, 1e-6f) && std::fabs(Quaternion::Dot(a.rotation, b.rotation)) >= 1 - 1e-9f;
}

// Drag as the engines players know it (velocity divided by 1 + drag × step each step), in Bullet's
// damping terms (velocity multiplied by (1 - damping) ^ step).
float DampingFor(float drag, float step) {
  if (!(drag > 0) || !(step > 0)) return 0;
  float d = 1.0f - std::pow(1.0f + drag * step, -1.0f / step);
  return std::clamp(d, 0.0f, 1.0f);
}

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

// Children of compounds (the colliders of a rigid body) are filtered one by one here.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderRecord*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderRecord*>(s1->getUserPointer());
  if (!a || !b || a->world != b->world) return true;
  return a->world->PairAllowed(*a, *b);
}

void PreTick(btDynamicsWorld* w, btScalar) { static_cast<World*>(w->getWorldUserInfo())->BeforeTick(); }
void PostTick(btDynamicsWorld* w, btScalar) { static_cast<World*>(w->getWorldUserInfo())->AfterTick(); }

int Depth(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.Parent(); p; p = p->Parent()) ++d;
  return d;
}

template <class T>
void EraseValue(std::vector<T>& v, const T& value) {
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

bool ById(const ColliderRecord* a, const ColliderRecord* b) { return a->id < b->id; }

}  // namespace

void InstallChildFilter() {
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
}

Pose Pose::Of(const Transform& t) { return {t.Position(), t.Rotation()}; }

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

BodyRecord::~BodyRecord() = default;
ColliderRecord::~ColliderRecord() = default;
JointRecord::~JointRecord() = default;

// ---- shapes ------------------------------------------------------------------------------------

ShapeSpec ShapeSpec::Of(const Collider& c, Vector3 scale) {
  ShapeSpec s;
  s.kind = c.ShapeKind();
  s.center = Vector3::Scale(c.Center(), scale);
  constexpr float pi = Mathf::PI;
  auto across = [&](int axis) {
    float m = 0;
    for (int i = 0; i < 3; ++i)
      if (i != axis) m = std::max(m, scale[i]);
    return m;
  };
  switch (s.kind) {
    case Collider::Kind::BOX: {
      Vector3 size = Vector3::Scale(static_cast<const BoxCollider&>(c).Size(), scale);
      s.half_extents = {std::max(size.x * 0.5f, kMinExtent), std::max(size.y * 0.5f, kMinExtent),
                        std::max(size.z * 0.5f, kMinExtent)};
      s.volume = 8 * s.half_extents.x * s.half_extents.y * s.half_extents.z;
      break;
    }
    case Collider::Kind::SPHERE: {
      float m = std::max(scale.x, std::max(scale.y, scale.z));
      s.radius = std::max(static_cast<const SphereCollider&>(c).Radius() * m, kMinExtent);
      s.volume = 4.0f / 3.0f * pi * s.radius * s.radius * s.radius;
      break;
    }
    case Collider::Kind::CAPSULE: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      s.axis = int(cap.Direction());
      s.radius = std::max(cap.Radius() * across(s.axis), kMinExtent);
      s.half_length = std::max(0.0f, cap.Height() * scale[s.axis] * 0.5f - s.radius);
      s.volume = pi * s.radius * s.radius * (2 * s.half_length) + 4.0f / 3.0f * pi * s.radius * s.radius * s.radius;
      break;
    }
    case Collider::Kind::CYLINDER: {
      auto& cyl = static_cast<const CylinderCollider&>(c);
      s.axis = int(cyl.Direction());
      float r = std::max(cyl.Radius() * across(s.axis), kMinExtent);
      float half = std::max(cyl.Height() * scale[s.axis] * 0.5f, kMinExtent);
      s.half_extents = {r, r, r};
      s.half_extents[s.axis] = half;
      s.radius = r;
      s.volume = pi * r * r * 2 * half;
      break;
    }
  }
  return s;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeSpec& s) {
  // Boxes and cylinders keep their outer size; the rounding margin must fit inside them.
  auto margin_for = [](Vector3 h) { return std::min(0.04f, 0.2f * std::min(h.x, std::min(h.y, h.z))); };
  switch (s.kind) {
    case Collider::Kind::BOX: {
      auto box = std::make_unique<btBoxShape>(Bt(s.half_extents));
      box->setMargin(margin_for(s.half_extents));
      return box;
    }
    case Collider::Kind::SPHERE:
      return std::make_unique<btSphereShape>(s.radius);
    case Collider::Kind::CAPSULE:
      if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, 2 * s.half_length);
      if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, 2 * s.half_length);
      return std::make_unique<btCapsuleShape>(s.radius, 2 * s.half_length);
    case Collider::Kind::CYLINDER: {
      std::unique_ptr<btCylinderShape> cyl;
      if (s.axis == 0) cyl = std::make_unique<btCylinderShapeX>(Bt(s.half_extents));
      else if (s.axis == 2) cyl = std::make_unique<btCylinderShapeZ>(Bt(s.half_extents));
      else cyl = std::make_unique<btCylinderShape>(Bt(s.half_extents));
      cyl->setMargin(margin_for(s.half_extents));
      return cyl;
    }
  }
  return std::make_unique<btSphereShape>(s.radius);
}

// ---- the world ---------------------------------------------------------------------------------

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

// ---- registration ------------------------------------------------------------------------------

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

// ---- structure ---------------------------------------------------------------------------------

BodyRecord* World::FindOwner(const Collider& c) const {
  for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
    for (const auto& comp : t->GetObject().Components()) {
      auto* rb = dynamic_cast<Rigidbody*>(comp.get());
      if (rb && !rb->IsDestroyed() && rb->record_ && rb->record_->world == this) return rb->record_;
    }
  }
  return nullptr;
}

void World::RememberChain(ColliderRecord& r) const {
  r.chain.clear();
  const Transform* stop = r.owner ? &r.owner->component->GetTransform() : nullptr;
  for (const Transform* t = &r.component->GetTransform(); t; t = t->Parent()) {
    r.chain.push_back(t);
    if (t == stop) break;
  }
}

bool World::ChainHolds(const ColliderRecord& r) const {
  const Transform* t = &r.component->GetTransform();
  for (const Transform* link : r.chain) {
    if (t != link) return false;
    t = t->Parent();
  }
  // A static collider's chain ends at its root; an owned one's at its owner.
  return r.owner || t == nullptr;
}

void World::ResolveOwners() {
  owners_dirty_ = false;
  for (auto& c : colliders_) {
    BodyRecord* owner = FindOwner(*c->component);
    if (owner != c->owner) {
      Unplace(*c);
      c->owner = owner;
    }
    RememberChain(*c);
  }
}

Pose World::ShapePoseInOwner(const ColliderRecord& r) const {
  const Transform& t = r.component->GetTransform();
  ShapeSpec spec = ShapeSpec::Of(*r.component, r.scale_seen);
  Pose in_object{spec.center, Quaternion::Identity()};
  if (!r.owner) return Pose::Of(t) * in_object;
  const Transform& bt = r.owner->component->GetTransform();
  if (&t == &bt) return in_object;
  return Pose::Of(bt).Inverse() * Pose::Of(t) * in_object;
}

void World::Unplace(ColliderRecord& r) {
  if (!r.placed) return;
  r.placed = false;
  RemoveObjectFromWorld(r);
  if (r.owner) {
    if (r.trigger) {
      EraseValue(r.owner->triggers, &r);
    } else {
      EraseValue(r.owner->solids, &r);
      // The compound must not keep a shape that may go away before the body is rebuilt.
      if (r.owner->compound && r.shape) r.owner->compound->removeChildShape(r.shape.get());
      r.owner->structure_dirty = true;
    }
  }
  structure_dirty_ = true;
}

void World::Place(ColliderRecord& r) {
  Unplace(r);
  Transform& t = r.component->GetTransform();
  Vector3 scale = Abs(t.LossyScale());
  if (r.shape_dirty || !r.shape || !Near(scale, r.scale_seen, 1e-6f)) {
    r.scale_seen = scale;
    ShapeSpec spec = ShapeSpec::Of(*r.component, scale);
    if (r.object) r.object->setCollisionShape(nullptr);
    r.shape = MakeShape(spec);
    r.shape->setUserPointer(&r);
    r.volume = spec.volume;
    r.shape_dirty = false;
  }
  r.version_seen = t.Version();
  r.layer = r.component->GetObject().Layer();
  // A collider that turns into a trigger (or back) ends its pairs as what they were.
  if (r.trigger != r.component->IsTrigger()) EndPairsOf(r);
  r.trigger = r.component->IsTrigger();
  r.local = ShapePoseInOwner(r);
  r.placed = true;
  if (r.owner) {
    auto& list = r.trigger ? r.owner->triggers : r.owner->solids;
    list.push_back(&r);
    std::sort(list.begin(), list.end(), ById);
    // Triggers are put in the world with their body, solids join its compound.
    r.owner->structure_dirty = true;
    return;
  }
  // A static collider: an object of its own, at its transform.
  if (!r.object) r.object = std::make_unique<btCollisionObject>();
  r.object->setCollisionShape(r.shape.get());
  r.object->setUserPointer(&r);
  r.object->setUserIndex(TAG_COLLIDER);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  r.object->setCollisionFlags(flags);
  r.object->setWorldTransform(Bt(r.local));
  AddObjectToWorld(r);
}

void World::AddObjectToWorld(ColliderRecord& r) {
  if (!r.object || r.object->getBroadphaseHandle()) return;
  world_->addCollisionObject(r.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  // Static objects rest; a trigger riding on a body stays awake to see what comes.
  if (r.owner) r.object->forceActivationState(DISABLE_DEACTIVATION);
  else r.object->forceActivationState(ISLAND_SLEEPING);
}

void World::RemoveObjectFromWorld(ColliderRecord& r) {
  if (r.object && r.object->getBroadphaseHandle()) world_->removeCollisionObject(r.object.get());
}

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

void World::PlaceTriggerObjects(BodyRecord& r) {
  if (!r.body) return;
  const btTransform& body = r.body->getWorldTransform();
  for (ColliderRecord* c : r.triggers) {
    if (!c->object) {
      c->object = std::make_unique<btCollisionObject>();
      c->object->setUserPointer(c);
      c->object->setUserIndex(TAG_COLLIDER);
    }
    if (c->object->getCollisionShape() != c->shape.get()) c->object->setCollisionShape(c->shape.get());
    c->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c->object->setWorldTransform(body * Bt(r.com.Inverse() * c->local));
    if (c->object->getBroadphaseHandle()) world_->updateSingleAabb(c->object.get());
  }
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

void World::DropConstraint(JointRecord& j) {
  if (j.constraint) {
    world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
  j.a = j.b = nullptr;
}

void World::LinkJoint(JointRecord& j) {
  if (j.constraint) return;
  Joint& joint = *j.component;
  auto body_of = [&](Rigidbody* rb) -> BodyRecord* {
    if (!rb || rb->IsDestroyed() || !rb->record_ || rb->record_->world != this) return nullptr;
    BodyRecord* r = rb->record_;
    return r->body && r->in_world ? r : nullptr;
  };
  Rigidbody* own = nullptr;
  for (const auto& comp : joint.GetObject().Components())
    if ((own = dynamic_cast<Rigidbody*>(comp.get())) && !own->IsDestroyed()) break;
  BodyRecord* a = body_of(own);
  Rigidbody* connected = joint.ConnectedBody.Get();
  if (connected != j.connected_seen) {
    j.connected_seen = connected;
    j.frames_dirty = true;
  }
  BodyRecord* b = body_of(connected);
  if (!a) return;
  if (connected && !b) return;                                   // waits for the other body
  if (!connected && !joint.ConnectedBody.IsUnset()) return;      // the other body is gone
  if (a == b) return;

  if (j.frames_dirty) {
    j.frames_dirty = false;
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
    j.frame_a = Pose::Of(ta).Inverse() * frame_world;
    if (connected) {
      const Transform& tb = connected->GetTransform();
      Pose at_b = frame_world;
      if (joint.AutoConfigureConnectedAnchor) joint.ConnectedAnchor = tb.InverseTransformPoint(anchor);
      else at_b.position = tb.TransformPoint(joint.ConnectedAnchor);
      j.frame_b = Pose::Of(tb).Inverse() * at_b;
    } else {
      j.frame_b = frame_world;
      if (joint.AutoConfigureConnectedAnchor) joint.ConnectedAnchor = anchor;
      else j.frame_b.position = joint.ConnectedAnchor;
    }
  }

  btRigidBody& rba = *a->body;
  btRigidBody& rbb = b ? *b->body : btTypedConstraint::getFixedBody();
  btTransform fa = Bt(a->com.Inverse() * j.frame_a);
  btTransform fb = b ? Bt(b->com.Inverse() * j.frame_b) : Bt(j.frame_b);
  constexpr float rad = Mathf::Deg2Rad;
  switch (joint.JointKind()) {
    case Joint::Kind::HINGE: {
      auto& hinge = static_cast<HingeJoint&>(joint);
      auto c = std::make_unique<btHingeConstraint>(rba, rbb, fa, fb, false);
      if (hinge.UseLimits) {
        float lo = std::min(hinge.Limits.min, hinge.Limits.max), hi = std::max(hinge.Limits.min, hinge.Limits.max);
        c->setLimit(lo * rad, hi * rad);
      }
      j.constraint = std::move(c);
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
      j.constraint = std::move(c);
      break;
    }
    case Joint::Kind::FIXED:
      j.constraint = std::make_unique<btFixedConstraint>(rba, rbb, fa, fb);
      break;
  }
  // Between bodies that both follow their transforms a joint has nothing to do until one is let go
  // (which rebuilds it).
  j.constraint->setEnabled(!(a->built_kinematic && (!b || b->built_kinematic)));
  world_->addConstraint(j.constraint.get(), !joint.EnableCollision);
  j.a = a;
  j.b = b;
  rba.activate(true);
  if (b) rbb.activate(true);
}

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

void World::RefreshPairs(ColliderRecord& r) {
  // Pairs are filtered when they form: take the object out and back in so they form again.
  if (!r.placed) return;
  if (r.owner && !r.trigger) {
    if (r.owner->in_world) {
      RemoveBodyFromWorld(*r.owner);
      AddBodyToWorld(*r.owner);
    }
  } else if (r.object && r.object->getBroadphaseHandle()) {
    RemoveObjectFromWorld(r);
    AddObjectToWorld(r);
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

// ---- the step ----------------------------------------------------------------------------------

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

ColliderRecord* World::ColliderAt(const btCollisionObject* o, int child) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == TAG_COLLIDER) return static_cast<ColliderRecord*>(o->getUserPointer());
  if (o->getUserIndex() != TAG_BODY) return nullptr;
  auto* b = static_cast<BodyRecord*>(o->getUserPointer());
  if (child >= 0 && size_t(child) < b->solids.size()) return b->solids[size_t(child)];
  return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

bool World::PairAllowed(const ColliderRecord& a, const ColliderRecord& b) const {
  if (!system_.LayersCollide(a.layer, b.layer)) return false;
  return std::find(a.ignored.begin(), a.ignored.end(), b.id) == a.ignored.end();
}

bool World::ObjectsMayTouch(const btCollisionObject* a, const btCollisionObject* b) const {
  auto classify = [](const btCollisionObject* o, const BodyRecord*& body, const ColliderRecord*& col) {
    body = nullptr;
    col = nullptr;
    if (o->getUserIndex() == TAG_BODY) body = static_cast<const BodyRecord*>(o->getUserPointer());
    else if (o->getUserIndex() == TAG_COLLIDER) {
      col = static_cast<const ColliderRecord*>(o->getUserPointer());
      body = col->owner;
    } else return false;
    return true;
  };
  const BodyRecord *ba, *bb;
  const ColliderRecord *ca, *cb;
  if (!classify(a, ba, ca) || !classify(b, bb, cb)) return false;
  if (!ba && !bb) return false;           // two static colliders never meet
  if (ba && ba == bb) return false;       // parts of one body
  if (!ca && ba->solids.empty()) return false;
  if (!cb && bb->solids.empty()) return false;
  if (ca && cb) return PairAllowed(*ca, *cb);
  return true;  // a body's colliders are filtered one by one (ChildPairAllowed)
}

void World::SetIgnored(ColliderRecord& a, ColliderRecord& b, bool ignore) {
  EraseValue(a.ignored, b.id);
  EraseValue(b.ignored, a.id);
  if (ignore) {
    a.ignored.push_back(b.id);
    b.ignored.push_back(a.id);
  }
  Prepare();
  RefreshPairs(a);
  RefreshPairs(b);
}

void World::FilterChanged() {
  Prepare();
  for (auto& c : colliders_)
    if (!c->owner || c->trigger) RefreshPairs(*c);
  for (auto& b : bodies_)
    if (b->in_world) {
      RemoveBodyFromWorld(*b);
      AddBodyToWorld(*b);
    }
}

void World::SetGravity(Vector3 g) {
  world_->setGravity(Bt(g));
  for (auto& b : bodies_) b->settings_dirty = true;
  structure_dirty_ = true;
}

// ---- contacts ----------------------------------------------------------------------------------

Vector3 World::PointVelocity(const ColliderRecord& r, Vector3 point) const {
  if (!r.owner) return {};
  const BodyRecord& b = *r.owner;
  return b.velocity_before + Vector3::Cross(b.angular_before, point - b.com_before);
}

void World::AfterTick() {
  std::map<PairKey, Touch> now;
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > kTouchDistance) continue;
      ColliderRecord* c0 = ColliderAt(m->getBody0(), p.m_index0);
      ColliderRecord* c1 = ColliderAt(m->getBody1(), p.m_index1);
      if (!c0 || !c1 || c0 == c1 || !PairAllowed(*c0, *c1)) continue;
      const bool swap = c0->id > c1->id;
      // Bullet's normal points from body 1 towards body 0.
      btVector3 normal_lo = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      auto [it, fresh] = now.try_emplace(PairKey{swap ? c1->id : c0->id, swap ? c0->id : c1->id});
      Touch& t = it->second;
      if (fresh) {
        t.lo = swap ? c1 : c0;
        t.hi = swap ? c0 : c1;
        t.point = Ev((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        t.normal_lo = Ev(normal_lo);
      }
      t.impulse_lo += Ev(normal_lo * p.getAppliedImpulse());
    }
  }
  for (auto& [key, t] : now)
    if (!touching_.count(key))
      QueueEvent(t.lo->trigger || t.hi->trigger ? PairEvent::TRIGGER_ENTER : PairEvent::COLLISION_ENTER, t);
  for (auto& [key, t] : touching_)
    if (!now.count(key))
      QueueEvent(t.lo->trigger || t.hi->trigger ? PairEvent::TRIGGER_EXIT : PairEvent::COLLISION_EXIT, t);
  touching_ = std::move(now);
}

void World::QueueEvent(PairEvent::Kind kind, const Touch& t) {
  PairEvent e;
  e.kind = kind;
  e.lo = t.lo->id;
  e.hi = t.hi->id;
  e.a = Ref<Collider>(t.lo->component);
  e.b = Ref<Collider>(t.hi->component);
  if (t.lo->owner) e.body_a = Ref<Rigidbody>(t.lo->owner->component);
  if (t.hi->owner) e.body_b = Ref<Rigidbody>(t.hi->owner->component);
  e.point = t.point;
  e.normal_a = t.normal_lo;
  e.impulse_a = t.impulse_lo;
  e.relative_velocity_a = PointVelocity(*t.hi, t.point) - PointVelocity(*t.lo, t.point);
  events_.push_back(std::move(e));
}

void World::EndPairsOf(const ColliderRecord& r) {
  for (auto it = touching_.begin(); it != touching_.end();) {
    if (it->first.first != r.id && it->first.second != r.id) {
      ++it;
      continue;
    }
    // A begin not delivered yet is taken back rather than followed by an end.
    bool taken_back = false;
    for (size_t i = next_event_; i < events_.size(); ++i) {
      PairEvent& e = events_[i];
      if (!e.cancelled && e.lo == it->first.first && e.hi == it->first.second &&
          (e.kind == PairEvent::COLLISION_ENTER || e.kind == PairEvent::TRIGGER_ENTER)) {
        e.cancelled = true;
        taken_back = true;
      }
    }
    const Touch& t = it->second;
    if (!taken_back)
      QueueEvent(t.lo->trigger || t.hi->trigger ? PairEvent::TRIGGER_EXIT : PairEvent::COLLISION_EXIT, t);
    it = touching_.erase(it);
  }
}

namespace {

void SendTo(Object& o, PairEvent::Kind kind, const Collision& c, Collider& other) {
  auto comps = o.Components();  // callbacks may add or remove components
  for (auto& comp : comps) {
    if (o.IsDestroyed() || other.IsDestroyed()) return;
    if (comp->IsDestroyed()) continue;
    switch (kind) {
      case PairEvent::COLLISION_ENTER: comp->OnCollisionEnter(c); break;
      case PairEvent::COLLISION_EXIT: comp->OnCollisionExit(c); break;
      case PairEvent::TRIGGER_ENTER: comp->OnTriggerEnter(other); break;
      case PairEvent::TRIGGER_EXIT: comp->OnTriggerExit(other); break;
    }
  }
}

void DeliverSide(const PairEvent& e, bool flip) {
  Collider* self = (flip ? e.b : e.a).Get();
  Collider* other = (flip ? e.a : e.b).Get();
  if (!self || !other) return;
  Rigidbody* self_body = (flip ? e.body_b : e.body_a).Get();
  Collision c;
  c.collider = other;
  c.object = &other->GetObject();
  c.rigidbody = (flip ? e.body_a : e.body_b).Get();
  c.this_collider = self;
  c.point = e.point;
  c.normal = flip ? -e.normal_a : e.normal_a;
  c.relative_velocity = flip ? -e.relative_velocity_a : e.relative_velocity_a;
  c.impulse = flip ? -e.impulse_a : e.impulse_a;
  // Keep the objects alive through the callbacks, whatever they destroy.
  std::shared_ptr<Object> own = self->GetObject().shared_from_this();
  std::shared_ptr<Object> body_object;
  if (self_body && &self_body->GetObject() != own.get()) body_object = self_body->GetObject().shared_from_this();
  std::shared_ptr<Component> keep_other = other->shared_from_this();
  SendTo(*own, e.kind, c, *other);
  if (body_object && !body_object->IsDestroyed()) SendTo(*body_object, e.kind, c, *other);
}

}  // namespace

void World::DeliverEvents() {
  if (delivering_) return;
  delivering_ = true;
  for (next_event_ = 0; next_event_ < events_.size();) {
    PairEvent e = events_[next_event_++];
    if (e.cancelled) continue;
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    if (!a || !b) continue;
    if ((e.kind == PairEvent::COLLISION_ENTER || e.kind == PairEvent::TRIGGER_ENTER) &&
        (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()))
      continue;
    DeliverSide(e, false);
    DeliverSide(e, true);
  }
  events_.clear();
  next_event_ = 0;
  delivering_ = false;
}

// ---- rigid body access -------------------------------------------------------------------------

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
