// Queries (rays and sweeps) and the Physics facade over the loaded worlds.
#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace engine {

namespace physics_detail {

namespace {

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 Ev(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btTransform Bt(const Pose& p) { return btTransform(btQuaternion(p.Rotation.x, p.Rotation.y, p.Rotation.z, p.Rotation.w), Bt(p.Position)); }

// What a query may hit.
struct Accept {
  // Held by reference, so the filter must outlive this object; Raycast and Sweep build both for
  // the length of one call.
  const QueryFilter& Filter;
  const BodyRecord* SkipBody;
  const ColliderRecord* SkipCollider;

  // Final test for one collider. A null collider is refused, which covers what Resolve could not
  // identify. A body or collider sweeping itself is left out through the two Skip pointers.
  bool Takes(const ColliderRecord* c) const {
    if (!c || !c->Component || c == SkipCollider) return false;
    if (SkipBody && c->Owner == SkipBody) return false;
    // Bit n of the mask admits layer n: with mask 5 (binary 101), layers 0 and 2 pass and layer 1
    // does not. A layer outside 0 to 31 has no bit, so the mask does not exclude it, and the range
    // check keeps the shift defined.
    if (c->Layer >= 0 && c->Layer < 32 && !((Filter.LayerMask >> c->Layer) & 1u)) return false;
    if (c->Trigger && Filter.Triggers == QueryTriggers::IGNORE) return false;
    if (Filter.Ignore && c->Component->GetTransform().IsChildOf(&Filter.Ignore->GetTransform())) return false;
    return true;
  }
  // Whole objects that can be ruled out before their shapes are looked at.
  bool TakesObject(const btCollisionObject* o) const {
    // The user index tells what the user pointer holds: 2 is a ColliderRecord, 1 a BodyRecord.
    // Anything else is refused, since casting its pointer would be undefined.
    if (o->getUserIndex() == 2) return Takes(static_cast<const ColliderRecord*>(o->getUserPointer()));
    if (o->getUserIndex() != 1) return false;
    auto* b = static_cast<const BodyRecord*>(o->getUserPointer());
    // A body gets this coarse test only, because its solids can differ in layer. The callbacks
    // test the actual collider again with Takes once a hit names it.
    if (b == SkipBody || b->Solids.empty()) return false;
    if (Filter.Ignore && b->Component->GetTransform().IsChildOf(&Filter.Ignore->GetTransform())) return false;
    return true;
  }
};

// Turns the Bullet object that was hit back into our collider record. An object tagged 2 is one
// collider; an object tagged 1 is a body whose Solids list has to be searched by child index.
ColliderRecord* Resolve(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
  if (o->getUserIndex() == 2) return static_cast<ColliderRecord*>(o->getUserPointer());
  if (o->getUserIndex() != 1) return nullptr;
  auto* b = static_cast<BodyRecord*>(o->getUserPointer());
  // Inside a compound Bullet reports the child's index.
  int child = info ? info->m_triangleIndex : -1;
  // Relies on Solids having the order of the compound's children. With three solids, child 1 gives
  // Solids[1]; without a usable index three solids give null, while a lone solid is still certain.
  if (child >= 0 && size_t(child) < b->Solids.size()) return b->Solids[size_t(child)];
  return b->Solids.size() == 1 ? b->Solids[0] : nullptr;
}

// Keeps the nearest accepted ray hit. Bullet first asks needsCollision per object, then reports
// hits to addSingleResult, whose return value becomes the limit for further hits.
struct RayCallback : btCollisionWorld::RayResultCallback {
  explicit RayCallback(const Accept& a) : Accept(a) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accept.TakesObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    ColliderRecord* c = Resolve(r.m_collisionObject, r.m_localShapeInfo);
    if (!Accept.Takes(c)) return m_closestHitFraction;  // keep looking past it
    // Shortening the limit makes Bullet skip whatever lies farther along the ray, so the last hit
    // stored is the nearest one.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    Hit = c;
    // When the normal comes in the object's own axes it is turned to world axes with the rotation
    // alone; a direction must not pick up the object's position.
    Normal = normal_in_world ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  engine::physics_detail::Accept Accept;
  ColliderRecord* Hit = nullptr;
  btVector3 Normal{0, 0, 0};
};

// The sweep's counterpart of RayCallback. It also stores the contact point, because a swept shape
// touches away from the path of its centre and the point cannot be worked out from the fraction.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  explicit SweepCallback(const Accept& a) : Accept(a) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accept.TakesObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    ColliderRecord* c = Resolve(r.m_hitCollisionObject, r.m_localShapeInfo);
    if (!Accept.Takes(c)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    Hit = c;
    const btMatrix3x3& basis = r.m_hitCollisionObject->getWorldTransform().getBasis();
    Normal = normal_in_world ? r.m_hitNormalLocal : basis * r.m_hitNormalLocal;
    // Despite the name, Bullet gives this point in world space for convex sweeps, so it is taken
    // without a transform.
    Point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
  engine::physics_detail::Accept Accept;
  ColliderRecord* Hit = nullptr;
  btVector3 Normal{0, 0, 0}, Point{0, 0, 0};
};

}  // namespace

bool World::Raycast(Vector3 from, Vector3 to, const QueryFilter& filter, QueryHit* hit) {
  // Brings the Bullet objects up to the current transforms, so that a query sees moves made since
  // the last step.
  Sync();
  Accept accept{filter, nullptr, nullptr};
  RayCallback cb(accept);
  world_->rayTest(Bt(from), Bt(to), cb);
  // On a miss `hit` is left untouched; callers must look at the return value first.
  if (!cb.Hit) return false;
  hit->Collider = cb.Hit;
  hit->Fraction = cb.m_closestHitFraction;
  // The fraction runs from 0 at `from` to 1 at `to`: from (0,0,0) to (10,0,0), a fraction of 0.3
  // gives (3,0,0).
  hit->Point = Vector3::LerpUnclamped(from, to, cb.m_closestHitFraction);
  hit->Normal = Ev(cb.Normal).Normalized();
  return true;
}

bool World::Sweep(const ShapeSpec& spec, const Pose& from, Vector3 to_position, const QueryFilter& filter,
                  const BodyRecord* skip_body, const ColliderRecord* skip_collider, QueryHit* hit) {
  Sync();
  // A temporary shape owned by this call. It is never added to the world, so it can be freed on
  // return.
  std::unique_ptr<btCollisionShape> shape = MakeShape(spec);
  Accept accept{filter, skip_body, skip_collider};
  SweepCallback cb(accept);
  btTransform a = Bt(from);
  // Both ends share one rotation, so the shape slides without turning.
  btTransform b = Bt(Pose{to_position, from.Rotation});
  // The cast holds because MakeShape builds boxes, spheres, capsules and cylinders, which are all
  // convex in Bullet. A concave kind added there would break this line.
  world_->convexSweepTest(static_cast<btConvexShape*>(shape.get()), a, b, cb, 0);
  if (!cb.Hit) return false;
  hit->Collider = cb.Hit;
  hit->Fraction = cb.m_closestHitFraction;
  hit->Point = Ev(cb.Point);
  hit->Normal = Ev(cb.Normal).Normalized();
  return true;
}

}  // namespace physics_detail

namespace {

using physics_detail::Pose;
using physics_detail::QueryHit;
using physics_detail::ShapeSpec;
using physics_detail::World;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

PhysicsSystem* TheSystem() { return PhysicsSystem::Instance(); }

// Checks a query's direction and length; false (logged) when they make no sense.
bool CheckCast(Vector3 origin, Vector3& direction, float& max_distance) {
  if (!Finite(origin) || !Finite(direction) || std::isnan(max_distance)) {
    Log::Error("Physics query with a position, direction or distance that is not a number");
    return false;
  }
  if (max_distance <= 0) return false;
  // The end point is origin + direction * distance, so an infinite distance has to become finite
  // before it reaches Bullet.
  if (!std::isfinite(max_distance)) max_distance = 1e6f;
  float length = direction.Magnitude();
  // Too short to divide by; a zero direction ends here, as a miss without a log entry.
  if (length < 1e-8f) return false;
  direction = direction / length;
  return true;
}

// Translates internal records to the public components. `out` may be null when the caller wants
// just yes or no, and a static collider has no owner, so its Rigidbody is null.
void Fill(const QueryHit& h, float max_distance, RaycastHit* out) {
  if (!out) return;
  out->Collider = h.Collider->Component;
  out->Rigidbody = h.Collider->Owner ? h.Collider->Owner->Component : nullptr;
  out->Point = h.Point;
  out->Normal = h.Normal;
  // Works because the direction has unit length: a fraction of 0.25 over a distance of 40 is a hit
  // at 10.
  out->Distance = h.Fraction * max_distance;
}

// The nearest hit over the loaded worlds.
template <class F>
bool Nearest(float max_distance, RaycastHit* out, F query) {
  // Runs `query` on each loaded world. Fractions from different worlds can be compared because
  // every world gets the same start and end. On a tie the earlier world in the list wins.
  PhysicsSystem* physics = TheSystem();
  if (!physics) return false;
  QueryHit best;
  bool found = false;
  for (World* w : physics->LoadedWorlds()) {
    QueryHit h;
    if (query(*w, h) && (!found || h.Fraction < best.Fraction)) {
      best = h;
      found = true;
    }
  }
  if (found) Fill(best, max_distance, out);
  return found;
}

bool Sweep(const ShapeSpec& spec, const Pose& from, Vector3 direction, float max_distance, RaycastHit* hit,
           const QueryFilter& filter) {
  Vector3 to = from.Position + direction * max_distance;
  // Nothing is skipped here: these shapes belong to no body or collider in the scene.
  return Nearest(max_distance, hit, [&](World& w, QueryHit& h) { return w.Sweep(spec, from, to, filter, nullptr, nullptr, &h); });
}

}  // namespace

Vector3 Physics::Gravity() {
  PhysicsSystem* physics = TheSystem();
  // Without a running engine this answers with the same value a new PhysicsSystem starts from.
  return physics ? physics->Gravity() : Vector3{0, -9.81f, 0};
}

void Physics::SetGravity(Vector3 gravity) {
  if (!Finite(gravity)) return Log::Error("Physics gravity must be finite");
  if (PhysicsSystem* physics = TheSystem()) physics->SetGravity(gravity);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float max_distance, RaycastHit* hit, const QueryFilter& filter) {
  if (!CheckCast(origin, direction, max_distance)) return false;
  Vector3 to = origin + direction * max_distance;
  return Nearest(max_distance, hit, [&](World& w, QueryHit& h) { return w.Raycast(origin, to, filter, &h); });
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, float max_distance, RaycastHit* hit,
                         const QueryFilter& filter) {
  if (!CheckCast(origin, direction, max_distance)) return false;
  // Written as !(radius > 0) so that NaN is caught too. A sphere without a usable radius falls
  // back to a plain ray.
  if (!(radius > 0) || !std::isfinite(radius)) return Raycast(origin, direction, max_distance, hit, filter);
  ShapeSpec spec;
  spec.Kind = Collider::Kind::SPHERE;
  spec.Radius = radius;
  return Sweep(spec, Pose{origin, Quaternion::Identity()}, direction, max_distance, hit, filter);
}

bool Physics::BoxCast(Vector3 center, Vector3 half_extents, Quaternion orientation, Vector3 direction, float max_distance,
                      RaycastHit* hit, const QueryFilter& filter) {
  if (!CheckCast(center, direction, max_distance)) return false;
  if (!Finite(half_extents)) return false;
  ShapeSpec spec;
  spec.Kind = Collider::Kind::BOX;
  // Signs are dropped and a minimum thickness applied, so a flat box can still be swept: (0,-2,1)
  // becomes (0.001,2,1).
  spec.HalfExtents = {std::max(std::fabs(half_extents.x), 1e-3f), std::max(std::fabs(half_extents.y), 1e-3f),
                       std::max(std::fabs(half_extents.z), 1e-3f)};
  return Sweep(spec, Pose{center, orientation.Normalized()}, direction, max_distance, hit, filter);
}

bool Physics::CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float max_distance,
                          RaycastHit* hit, const QueryFilter& filter) {
  if (!CheckCast(point1, direction, max_distance) || !Finite(point2)) return false;
  if (!(radius > 0) || !std::isfinite(radius)) return false;
  // The two points are the centres of the round caps. For (0,0,0) and (0,4,0) the half length is 2
  // and the centre (0,2,0); the shape reaches a further radius past each point.
  Vector3 axis = point2 - point1;
  ShapeSpec spec;
  spec.Kind = Collider::Kind::CAPSULE;
  spec.Axis = 1;
  spec.Radius = radius;
  spec.HalfLength = axis.Magnitude() * 0.5f;
  // The shape is built along Y, so it is turned from up to the axis. With coinciding points there
  // is no direction to turn to, and the capsule is just a sphere.
  Quaternion rot = spec.HalfLength > 1e-6f ? Quaternion::FromToRotation(Vector3::Up(), axis) : Quaternion::Identity();
  return Sweep(spec, Pose{(point1 + point2) * 0.5f, rot}, direction, max_distance, hit, filter);
}

// Sweeps an enabled collider from where it stands, through its own world only. The colliders of
// its own body are skipped, as otherwise the sweep would hit what it starts inside.
bool Physics::ColliderCast(const Collider& collider, Vector3 direction, float max_distance, RaycastHit* hit,
                           QueryFilter filter) {
  const Transform& t = collider.GetTransform();
  if (!CheckCast(t.Position(), direction, max_distance)) return false;
  physics_detail::ColliderRecord* rec = collider.record_;
  if (!rec) return false;  // a disabled collider sweeps nothing
  World* w = rec->World;
  // Settles pending ownership changes, so that rec->Owner, passed below as the body to skip, is
  // the current one.
  w->Prepare();
  if (!collider.record_) return false;
  Vector3 scale = t.LossyScale();
  scale = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  ShapeSpec spec = ShapeSpec::Of(collider, scale);
  // spec.Center is already scaled, so the pose needs just the object's position and rotation.
  Pose from = Pose::Of(t) * Pose{spec.Center, Quaternion::Identity()};
  Vector3 to = from.Position + direction * max_distance;
  QueryHit h;
  if (!w->Sweep(spec, from, to, filter, rec->Owner, rec, &h)) return false;
  Fill(h, max_distance, hit);
  return true;
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  // The pair is kept in the records of one world, so both colliders need a record there. Disabling
  // a collider drops its record, and World::Remove also takes its id out of the others' lists, so
  // the ignored pair ends with it.
  if (!a.record_ || !b.record_ || a.record_->World != b.record_->World) {
    Log::Warning("IgnoreCollision needs two enabled colliders in the same scene", a.Name());
    return;
  }
  a.record_->World->SetIgnored(*a.record_, *b.record_, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
  if (!a.record_ || !b.record_) return false;
  const auto& list = a.record_->Ignored;
  // Looks for b's id in a's list. Ids come from a rising counter, so a collider enabled again gets
  // a new one and does not match old entries.
  return std::find(list.begin(), list.end(), b.record_->Id) != list.end();
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount) {
    Log::Error("IgnoreLayerCollision: layers are 0 to 31, not " + std::to_string(layer1) + " and " + std::to_string(layer2));
    return;
  }
  if (PhysicsSystem* physics = TheSystem()) physics->SetLayersCollide(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  PhysicsSystem* physics = TheSystem();
  // Reports false without a running system, and also for layers out of range, because
  // LayersCollide answers true for those.
  return physics && !physics->LayersCollide(layer1, layer2);
}

void Physics::SyncTransforms() {
  if (PhysicsSystem* physics = TheSystem())
    for (World* w : physics->LoadedWorlds()) w->Sync();
}

}  // namespace engine
