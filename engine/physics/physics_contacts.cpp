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
  // A shape without a record, or a pair from two worlds, is let through: this filter only refuses
  // what PairAllowed refuses.
  auto* a = static_cast<const ColliderRecord*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderRecord*>(s1->getUserPointer());
  if (!a || !b || a->World != b->World) return true;
  return a->World->PairAllowed(*a, *b);
}

}  // namespace

// These callbacks are global variables in Bullet, shared by every world, which is why the filter
// finds its world through the collider's record.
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
  // The child index of a contact is the index in Solids, as RebuildBody added them. Without a
  // usable index the answer is clear only for a body with one solid; otherwise it is null and the
  // caller must skip the contact.
  if (child >= 0 && size_t(child) < b->Solids.size()) return b->Solids[size_t(child)];
  return b->Solids.size() == 1 ? b->Solids[0] : nullptr;
}

bool World::PairAllowed(const ColliderRecord& a, const ColliderRecord& b) const {
  if (!system_.LayersCollide(a.Layer, b.Layer)) return false;
  // Looking in one list is enough because SetIgnored writes both. The lists hold ids rather than
  // pointers, so an entry cannot dangle.
  return std::find(a.Ignored.begin(), a.Ignored.end(), b.Id) == a.Ignored.end();
}

// The coarse test for whole collision objects. A body's trigger yields both its collider and its
// owner, a static collider has no owner, and a body's compound yields no single collider.
bool World::ObjectsMayTouch(const btCollisionObject* a, const btCollisionObject* b) const {
  auto classify = [](const btCollisionObject* o, const BodyRecord*& body, const ColliderRecord*& col) {
    body = nullptr;
    col = nullptr;
    if (o->getUserIndex() == TAG_BODY) body = static_cast<const BodyRecord*>(o->getUserPointer());
    else if (o->getUserIndex() == TAG_COLLIDER) {
      col = static_cast<const ColliderRecord*>(o->getUserPointer());
      body = col->Owner;
    } else return false;
    return true;
  };
  const BodyRecord *ba, *bb;
  const ColliderRecord *ca, *cb;
  if (!classify(a, ba, ca) || !classify(b, bb, cb)) return false;
  if (!ba && !bb) return false;           // two static colliders never meet
  // This also keeps a body's triggers from reporting its own solids.
  if (ba && ba == bb) return false;       // parts of one body
  // When there is no single collider, classify has found a body, so the pointer is not null here.
  if (!ca && ba->Solids.empty()) return false;
  if (!cb && bb->Solids.empty()) return false;
  if (ca && cb) return PairAllowed(*ca, *cb);
  return true;  // a body's colliders are filtered one by one (ChildPairAllowed)
}

void World::SetIgnored(ColliderRecord& a, ColliderRecord& b, bool ignore) {
  // Erased first in either case, so ignoring a pair twice leaves one entry and a single call lifts
  // it.
  EraseValue(a.Ignored, b.Id);
  EraseValue(b.Ignored, a.Id);
  if (ignore) {
    a.Ignored.push_back(b.Id);
    b.Ignored.push_back(a.Id);
  }
  Prepare();
  RefreshPairs(a);
  RefreshPairs(b);
}

void World::FilterChanged() {
  Prepare();
  // Static colliders and triggers have their own collision objects and are refreshed singly.
  // Solids are parts of a body's compound, so the whole body is taken out and put back, which
  // discards the pairs Bullet had cached for it.
  for (auto& c : colliders_)
    if (!c->Owner || c->Trigger) RefreshPairs(*c);
  for (auto& b : bodies_)
    if (b->InWorld) {
      RemoveBodyFromWorld(*b);
      AddBodyToWorld(*b);
    }
}

// ---- contacts -----------------------------------------------------------------------------------

Vector3 World::PointVelocity(const ColliderRecord& r, Vector3 point) const {
  if (!r.Owner) return {};
  const BodyRecord& b = *r.Owner;
  // Velocity of a point on a turning body, v + ω × arm. With ω = (0, 0, 2) and arm (1, 0, 0), the
  // turn adds (0, 2, 0). Static colliders count as still.
  return b.VelocityBefore + Vector3::Cross(b.AngularBefore, point - b.ComBefore);
}

// Collects the pairs touching now from Bullet's manifolds and compares them with touching_: what
// is new begins, what is gone ends. Both maps are ordered by id, so the events are queued in the
// same order whatever the order of the manifolds.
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
      // The lower id is the Lo side, however Bullet ordered the bodies. If c0 has id 7 and c1 id
      // 3, the key is (3, 7), Lo is c1 and the normal is negated, so NormalLo points from Hi
      // towards Lo.
      const bool swap = c0->Id > c1->Id;
      // Bullet's normal points from body 1 towards body 0.
      btVector3 normal_lo = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      auto [it, fresh] = now.try_emplace(PairKey{swap ? c1->Id : c0->Id, swap ? c0->Id : c1->Id});
      Touch& t = it->second;
      // A pair may have many points, even in several manifolds. The first gives the position and
      // normal; the impulses of all are added up.
      if (fresh) {
        t.Lo = swap ? c1 : c0;
        t.Hi = swap ? c0 : c1;
        t.Point = Ev((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        t.NormalLo = Ev(normal_lo);
      }
      t.ImpulseLo += Ev(normal_lo * p.getAppliedImpulse());
    }
  }
  for (auto& [key, t] : now)
    if (!touching_.count(key))
      QueueEvent(t.Lo->Trigger || t.Hi->Trigger ? PairEvent::TRIGGER_ENTER : PairEvent::COLLISION_ENTER, t);
  for (auto& [key, t] : touching_)
    if (!now.count(key))
      QueueEvent(t.Lo->Trigger || t.Hi->Trigger ? PairEvent::TRIGGER_EXIT : PairEvent::COLLISION_EXIT, t);
  // These entries hold plain record pointers, which are read again when the pair ends, so
  // EndPairsOf must run before a collider's record goes away.
  touching_ = std::move(now);
}

// Keeps ids and Refs rather than record pointers, because callbacks may destroy colliders before
// the event is delivered. The relative velocity is Hi's minus Lo's: Hi falling at 5 onto a still
// Lo gives (0, -5, 0).
void World::QueueEvent(PairEvent::Kind kind, const Touch& t) {
  PairEvent e;
  e.EventKind = kind;
  e.Lo = t.Lo->Id;
  e.Hi = t.Hi->Id;
  e.A = Ref<Collider>(t.Lo->Component);
  e.B = Ref<Collider>(t.Hi->Component);
  if (t.Lo->Owner) e.BodyA = Ref<Rigidbody>(t.Lo->Owner->Component);
  if (t.Hi->Owner) e.BodyB = Ref<Rigidbody>(t.Hi->Owner->Component);
  e.Point = t.Point;
  e.NormalA = t.NormalLo;
  e.ImpulseA = t.ImpulseLo;
  e.RelativeVelocityA = PointVelocity(*t.Hi, t.Point) - PointVelocity(*t.Lo, t.Point);
  events_.push_back(std::move(e));
}

void World::EndPairsOf(const ColliderRecord& r) {
  for (auto it = touching_.begin(); it != touching_.end();) {
    if (it->first.first != r.Id && it->first.second != r.Id) {
      ++it;
      continue;
    }
    // A begin not delivered yet is taken back rather than followed by an end.
    bool taken_back = false;
    // Starts at next_event_, since earlier events have already been handed out. An event is marked
    // rather than erased because DeliverEvents is walking the same vector by index.
    for (size_t i = next_event_; i < events_.size(); ++i) {
      PairEvent& e = events_[i];
      if (!e.Cancelled && e.Lo == it->first.first && e.Hi == it->first.second &&
          (e.EventKind == PairEvent::COLLISION_ENTER || e.EventKind == PairEvent::TRIGGER_ENTER)) {
        e.Cancelled = true;
        taken_back = true;
      }
    }
    const Touch& t = it->second;
    if (!taken_back)
      QueueEvent(t.Lo->Trigger || t.Hi->Trigger ? PairEvent::TRIGGER_EXIT : PairEvent::COLLISION_EXIT, t);
    it = touching_.erase(it);
  }
}

namespace {

void SendTo(Object& o, PairEvent::Kind kind, const Collision& c, Collider& other) {
  auto comps = o.Components();  // callbacks may add or remove components
  for (auto& comp : comps) {
    // Checked before every call, as the previous component may have destroyed either side.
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

// Tells one side. The event is stored as side A sees it, so for B the colliders swap and the
// normal, relative velocity and impulse change sign.
void DeliverSide(const PairEvent& e, bool flip) {
  Collider* self = (flip ? e.B : e.A).Get();
  Collider* other = (flip ? e.A : e.B).Get();
  if (!self || !other) return;
  Rigidbody* self_body = (flip ? e.BodyB : e.BodyA).Get();
  Collision c;
  c.Collider = other;
  c.Object = &other->GetObject();
  c.Rigidbody = (flip ? e.BodyA : e.BodyB).Get();
  c.ThisCollider = self;
  c.Point = e.Point;
  c.Normal = flip ? -e.NormalA : e.NormalA;
  c.RelativeVelocity = flip ? -e.RelativeVelocityA : e.RelativeVelocityA;
  c.Impulse = flip ? -e.ImpulseA : e.ImpulseA;
  // Keep the objects alive through the callbacks, whatever they destroy.
  std::shared_ptr<Object> own = self->GetObject().shared_from_this();
  std::shared_ptr<Object> body_object;
  // Set only when the body sits on another object, so that a collider beside its body is not told
  // twice.
  if (self_body && &self_body->GetObject() != own.get()) body_object = self_body->GetObject().shared_from_this();
  std::shared_ptr<Component> keep_other = other->shared_from_this();
  SendTo(*own, e.EventKind, c, *other);
  if (body_object && !body_object->IsDestroyed()) SendTo(*body_object, e.EventKind, c, *other);
}

}  // namespace

void World::DeliverEvents() {
  // A callback may lead back here. The inner call returns, and the outer loop delivers what was
  // added, since it reads the size again each time.
  if (delivering_) return;
  delivering_ = true;
  for (next_event_ = 0; next_event_ < events_.size();) {
    // Copied, because callbacks can queue events and move the vector's storage. The index advances
    // first, so EndPairsOf no longer takes back the event being delivered.
    PairEvent e = events_[next_event_++];
    if (e.Cancelled) continue;
    Collider* a = e.A.Get();
    Collider* b = e.B.Get();
    if (!a || !b) continue;
    // A begin is dropped if an earlier callback disabled either collider. Ends are still sent,
    // since disabling a collider is itself a reason for one.
    if ((e.EventKind == PairEvent::COLLISION_ENTER || e.EventKind == PairEvent::TRIGGER_ENTER) &&
        (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()))
      continue;
    DeliverSide(e, false);
    // The Refs are read anew for the second side, after the first side's callbacks have run.
    DeliverSide(e, true);
  }
  events_.clear();
  next_event_ = 0;
  delivering_ = false;
}

}  // namespace engine::physics_detail
