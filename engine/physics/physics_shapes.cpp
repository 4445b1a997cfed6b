// Colliders' shapes in Bullet's terms, and where each collider sits: on the body above it (a child
// of the body's compound), on an object of its own (static colliders and triggers).
#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/physics_bullet.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace engine::physics_detail {

namespace {

// Smallest half extent or radius a shape gets, so that a zero size or scale still leaves a shape
// with some volume.
constexpr float kMinExtent = 1e-3f;

// Ids rise in the order colliders are registered, so sorting by them gives the same order however
// often colliders are placed anew.
bool ById(const ColliderRecord* a, const ColliderRecord* b) { return a->Id < b->Id; }

}  // namespace

// ---- shapes -------------------------------------------------------------------------------------

ShapeSpec ShapeSpec::Of(const Collider& c, Vector3 scale) {
  // Expects a scale without negative parts; the callers pass absolute values. The result is in
  // world units, so the poses used with it carry no scale.
  ShapeSpec s;
  s.Kind = c.ShapeKind();
  s.Center = Vector3::Scale(c.Center(), scale);
  constexpr float pi = Mathf::PI;
  // Largest scale on the two axes other than `axis`, which is what widens a round cross-section.
  // For scale (2,3,1) and axis 1 this is 2.
  auto across = [&](int axis) {
    float m = 0;
    for (int i = 0; i < 3; ++i)
      if (i != axis) m = std::max(m, scale[i]);
    return m;
  };
  switch (s.Kind) {
    case Collider::Kind::BOX: {
      Vector3 size = Vector3::Scale(static_cast<const BoxCollider&>(c).Size(), scale);
      s.HalfExtents = {std::max(size.x * 0.5f, kMinExtent), std::max(size.y * 0.5f, kMinExtent),
                        std::max(size.z * 0.5f, kMinExtent)};
      s.Volume = 8 * s.HalfExtents.x * s.HalfExtents.y * s.HalfExtents.z;
      break;
    }
    case Collider::Kind::SPHERE: {
      // A sphere cannot be stretched, so it takes the largest of the three scales: (1,3,2) triples
      // the radius.
      float m = std::max(scale.x, std::max(scale.y, scale.z));
      s.Radius = std::max(static_cast<const SphereCollider&>(c).Radius() * m, kMinExtent);
      s.Volume = 4.0f / 3.0f * pi * s.Radius * s.Radius * s.Radius;
      break;
    }
    case Collider::Kind::CAPSULE: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      s.Axis = int(cap.Direction());
      s.Radius = std::max(cap.Radius() * across(s.Axis), kMinExtent);
      // Height includes both caps, while HalfLength covers the straight part alone. Height 2 and
      // radius 0.5 give 1 - 0.5 = 0.5; height 0.6 with the same radius would give -0.2 and is held
      // at 0, a sphere.
      s.HalfLength = std::max(0.0f, cap.Height() * scale[s.Axis] * 0.5f - s.Radius);
      s.Volume = pi * s.Radius * s.Radius * (2 * s.HalfLength) + 4.0f / 3.0f * pi * s.Radius * s.Radius * s.Radius;
      break;
    }
    case Collider::Kind::CYLINDER: {
      auto& cyl = static_cast<const CylinderCollider&>(c);
      s.Axis = int(cyl.Direction());
      float r = std::max(cyl.Radius() * across(s.Axis), kMinExtent);
      float half = std::max(cyl.Height() * scale[s.Axis] * 0.5f, kMinExtent);
      // Filled with the radius first, then overwritten along the axis: radius 1 and height 4 on
      // axis 1 give (1,2,1).
      s.HalfExtents = {r, r, r};
      s.HalfExtents[s.Axis] = half;
      s.Radius = r;
      s.Volume = pi * r * r * 2 * half;
      break;
    }
  }
  return s;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeSpec& s) {
  // Boxes and cylinders keep their outer size; the rounding margin must fit inside them.
  auto margin_for = [](Vector3 h) { return std::min(0.04f, 0.2f * std::min(h.x, std::min(h.y, h.z))); };
  switch (s.Kind) {
    case Collider::Kind::BOX: {
      auto box = std::make_unique<btBoxShape>(Bt(s.HalfExtents));
      box->setMargin(margin_for(s.HalfExtents));
      return box;
    }
    case Collider::Kind::SPHERE:
      return std::make_unique<btSphereShape>(s.Radius);
    case Collider::Kind::CAPSULE:
      // Bullet measures a capsule's height between the cap centres, so the radius is not added
      // here.
      if (s.Axis == 0) return std::make_unique<btCapsuleShapeX>(s.Radius, 2 * s.HalfLength);
      if (s.Axis == 2) return std::make_unique<btCapsuleShapeZ>(s.Radius, 2 * s.HalfLength);
      return std::make_unique<btCapsuleShape>(s.Radius, 2 * s.HalfLength);
    case Collider::Kind::CYLINDER: {
      // Bullet has a class of its own for the X and Z axes; the plain cylinder stands along Y.
      std::unique_ptr<btCylinderShape> cyl;
      if (s.Axis == 0) cyl = std::make_unique<btCylinderShapeX>(Bt(s.HalfExtents));
      else if (s.Axis == 2) cyl = std::make_unique<btCylinderShapeZ>(Bt(s.HalfExtents));
      else cyl = std::make_unique<btCylinderShape>(Bt(s.HalfExtents));
      cyl->setMargin(margin_for(s.HalfExtents));
      return cyl;
    }
  }
  return std::make_unique<btSphereShape>(s.Radius);
}

// ---- where colliders sit ------------------------------------------------------------------------

BodyRecord* World::FindOwner(const Collider& c) const {
  // Walks up from the collider's own object, so the nearest body wins. A body without a record in
  // this world is passed over, and the search goes on above it.
  for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
    for (const auto& comp : t->GetObject().Components()) {
      auto* rb = dynamic_cast<Rigidbody*>(comp.get());
      if (rb && !rb->IsDestroyed() && rb->record_ && rb->record_->World == this) return rb->record_;
    }
  }
  return nullptr;
}

// Stores the transforms from the collider up to its owner, or up to the root when it has none.
// ChainHolds compares against this later, which spares a component search for every moved
// collider.
void World::RememberChain(ColliderRecord& r) const {
  r.Chain.clear();
  const Transform* stop = r.Owner ? &r.Owner->Component->GetTransform() : nullptr;
  for (const Transform* t = &r.Component->GetTransform(); t; t = t->Parent()) {
    r.Chain.push_back(t);
    if (t == stop) break;
  }
}

bool World::ChainHolds(const ColliderRecord& r) const {
  const Transform* t = &r.Component->GetTransform();
  for (const Transform* link : r.Chain) {
    // Also catches a shortened hierarchy: `t` is then null while a link is still expected.
    if (t != link) return false;
    t = t->Parent();
  }
  // A static collider's chain ends at its root; an owned one's at its owner.
  return r.Owner || t == nullptr;
}

void World::ResolveOwners() {
  owners_dirty_ = false;
  for (auto& c : colliders_) {
    BodyRecord* owner = FindOwner(*c->Component);
    if (owner != c->Owner) {
      // Must run while Owner still names the old body, since Unplace uses it to leave that body's
      // lists. It also clears Placed, which makes Prepare place the collider again under the new
      // owner.
      Unplace(*c);
      c->Owner = owner;
    }
    RememberChain(*c);
  }
}

// With no owner the result is a world pose; otherwise it is relative to the owner's object. For a
// body at (10,0,0) and an unrotated child at (10,2,0) with a zero centre it is (0,2,0). The
// shape's centre uses ScaleSeen, so that must be current.
Pose World::ShapePoseInOwner(const ColliderRecord& r) const {
  const Transform& t = r.Component->GetTransform();
  ShapeSpec spec = ShapeSpec::Of(*r.Component, r.ScaleSeen);
  Pose in_object{spec.Center, Quaternion::Identity()};
  if (!r.Owner) return Pose::Of(t) * in_object;
  const Transform& bt = r.Owner->Component->GetTransform();
  // On the body's own object the two transforms cancel. Returning early keeps rounding out of a
  // pose that Sync compares for changes.
  if (&t == &bt) return in_object;
  return Pose::Of(bt).Inverse() * Pose::Of(t) * in_object;
}

// Undoes Place and does nothing when called twice. It reads Trigger and Owner as they were when
// the collider was placed, so callers change those afterwards.
void World::Unplace(ColliderRecord& r) {
  if (!r.Placed) return;
  r.Placed = false;
  RemoveObjectFromWorld(r);
  if (r.Owner) {
    if (r.Trigger) {
      EraseValue(r.Owner->Triggers, &r);
    } else {
      EraseValue(r.Owner->Solids, &r);
      // The compound must not keep a shape that may go away before the body is rebuilt.
      if (r.Owner->Compound && r.Shape) r.Owner->Compound->removeChildShape(r.Shape.get());
      r.Owner->StructureDirty = true;
    }
  }
  structure_dirty_ = true;
}

void World::Place(ColliderRecord& r) {
  // Comes first, while Trigger still has its old value, so that the collider leaves the list it is
  // really in. The old shape also leaves the compound before it is replaced below.
  Unplace(r);
  Transform& t = r.Component->GetTransform();
  Vector3 scale = Abs(t.LossyScale());
  if (r.ShapeDirty || !r.Shape || !Near(scale, r.ScaleSeen, 1e-6f)) {
    r.ScaleSeen = scale;
    ShapeSpec spec = ShapeSpec::Of(*r.Component, scale);
    // Assigning the new shape frees the old one, so the object lets go of it beforehand.
    if (r.Object) r.Object->setCollisionShape(nullptr);
    r.Shape = MakeShape(spec);
    r.Shape->setUserPointer(&r);
    r.Volume = spec.Volume;
    r.ShapeDirty = false;
  }
  r.VersionSeen = t.Version();
  r.Layer = r.Component->GetObject().Layer();
  // A collider that turns into a trigger (or back) ends its pairs as what they were.
  if (r.Trigger != r.Component->IsTrigger()) EndPairsOf(r);
  r.Trigger = r.Component->IsTrigger();
  // Needs ScaleSeen, which is set above when the scale has changed.
  r.Local = ShapePoseInOwner(r);
  r.Placed = true;
  if (r.Owner) {
    // The index of a collider in Solids is how queries name the part of a body that was hit, so
    // the list is kept in a fixed order.
    auto& list = r.Trigger ? r.Owner->Triggers : r.Owner->Solids;
    list.push_back(&r);
    std::sort(list.begin(), list.end(), ById);
    // Triggers are put in the world with their body, solids join its compound.
    r.Owner->StructureDirty = true;
    return;
  }
  // A static collider: an object of its own, at its transform.
  if (!r.Object) r.Object = std::make_unique<btCollisionObject>();
  r.Object->setCollisionShape(r.Shape.get());
  r.Object->setUserPointer(&r);
  r.Object->setUserIndex(TAG_COLLIDER);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  // Without contact response Bullet still finds the overlap but pushes nothing away.
  if (r.Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  r.Object->setCollisionFlags(flags);
  r.Object->setWorldTransform(Bt(r.Local));
  AddObjectToWorld(r);
}

void World::AddObjectToWorld(ColliderRecord& r) {
  // A broadphase handle means the object is already in the world; adding it a second time is
  // avoided here.
  if (!r.Object || r.Object->getBroadphaseHandle()) return;
  // The group masks let everything through. Which pairs may form is decided by the overlap
  // callback that World installs.
  world_->addCollisionObject(r.Object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  // Static objects rest; a trigger riding on a body stays awake to see what comes.
  if (r.Owner) r.Object->forceActivationState(DISABLE_DEACTIVATION);
  else r.Object->forceActivationState(ISLAND_SLEEPING);
}

void World::RemoveObjectFromWorld(ColliderRecord& r) {
  if (r.Object && r.Object->getBroadphaseHandle()) world_->removeCollisionObject(r.Object.get());
}

// Moves a body's triggers along with it. It runs before each tick and in a Sync outside a step,
// and it does not add objects to the world itself.
void World::PlaceTriggerObjects(BodyRecord& r) {
  if (!r.Body) return;
  const btTransform& body = r.Body->getWorldTransform();
  for (ColliderRecord* c : r.Triggers) {
    if (!c->Object) {
      c->Object = std::make_unique<btCollisionObject>();
      c->Object->setUserPointer(c);
      c->Object->setUserIndex(TAG_COLLIDER);
    }
    // Place may have made a new shape since the last call, so the object is pointed at the current
    // one.
    if (c->Object->getCollisionShape() != c->Shape.get()) c->Object->setCollisionShape(c->Shape.get());
    c->Object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // The Bullet body's origin is its centre of mass, while Local is relative to the object. With
    // Com at (0,1,0) and Local at (0,3,0), both unrotated, the offset from the body is (0,2,0).
    c->Object->setWorldTransform(body * Bt(r.Com.Inverse() * c->Local));
    if (c->Object->getBroadphaseHandle()) world_->updateSingleAabb(c->Object.get());
  }
}

void World::RefreshPairs(ColliderRecord& r) {
  // Pairs are filtered when they form: take the object out and back in so they form again.
  if (!r.Placed) return;
  // A solid has no Bullet object of its own, so its whole body is taken out and put back. A body
  // outside the world has no pairs to refresh.
  if (r.Owner && !r.Trigger) {
    if (r.Owner->InWorld) {
      RemoveBodyFromWorld(*r.Owner);
      AddBodyToWorld(*r.Owner);
    }
  } else if (r.Object && r.Object->getBroadphaseHandle()) {
    RemoveObjectFromWorld(r);
    AddObjectToWorld(r);
  }
}

}  // namespace engine::physics_detail
