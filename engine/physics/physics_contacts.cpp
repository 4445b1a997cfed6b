// Contacts: which pairs may touch, the pairs that begin and end touching in a step, and their
// delivery to the components of both sides.
#include "engine/physics/physics_world.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "engine/physics/physics_bullet.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/object.h"

namespace engine::physics_detail {

namespace {

// A contact counts as touching from this distance on (Bullet keeps points a little apart too).
constexpr float kTouchDistance = 1e-3f;

// Children of compounds (the colliders of a rigid body) are filtered one by one here.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderRecord*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderRecord*>(s1->getUserPointer());
  if (!a || !b || a->world != b->world) return true;
  return a->world->PairAllowed(*a, *b);
}

}  // namespace

void InstallChildFilter() {
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
}

// ---- which pairs may touch ----------------------------------------------------------------------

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

// ---- contacts -----------------------------------------------------------------------------------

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

}  // namespace engine::physics_detail
