// Colliders' shapes in Bullet's terms, and where each collider sits: on the body above it (a child
// of the body's compound), on an object of its own (static colliders and triggers).
#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/physics_bullet.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace engine::physics_detail {

namespace {

constexpr float kMinExtent = 1e-3f;

bool ById(const ColliderRecord* a, const ColliderRecord* b) { return a->id < b->id; }

}  // namespace

// ---- shapes -------------------------------------------------------------------------------------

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

// ---- where colliders sit ------------------------------------------------------------------------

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

}  // namespace engine::physics_detail
