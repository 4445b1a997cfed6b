// Physics: rigid bodies, colliders, joints, contacts, triggers and queries, on Bullet.
//
//   #include "engine/physics/physics.h"
//
//   Object* ball = Object::Create("Ball");
//   ball->AddComponent<SphereCollider>();
//   auto* rb = ball->AddComponent<Rigidbody>();
//   rb->AddForce({0, 5, 0}, ForceMode::VELOCITY_CHANGE);
//
//   class Hazard : public Component {                       // any component of a touching object
//     void OnCollisionEnter(const Collision& c) override { ... c.Object ... }
//     void OnTriggerEnter(Collider& other) override { ... }
//   };
//
//   RaycastHit hit;
//   if (Physics::Raycast(eye, Vector3::Forward(), 50, &hit)) ... hit.Collider ...
//   if (Physics::ColliderCast(*heroCapsule, {0, 0, 1}, 28, &hit)) ... the dash is blocked ...
//
// Every loaded scene has its own world with gravity (0, -9.81, 0) (objects in different scenes
// never touch). The engine steps each world once per fixed step, right after the components'
// FixedUpdate, by exactly the current fixed step: slow motion sets Time::SetFixedDeltaTime(scale ×
// 0.02) and the next step uses it. The same scene and the same inputs give the same poses.
//
// After each step the contacts that began and ended are delivered: OnCollisionEnter/Exit for
// solid pairs, OnTriggerEnter/Exit when either collider is a trigger; once when a pair starts
// touching, not again while it keeps touching, again after it separates and touches anew. Both
// sides hear of it, on the collider's object and, for a collider on a child object, on the rigid
// body's object as well. Components receive these messages even while disabled (they may want
// to enable themselves). Pairs of kinematic bodies, and kinematic with static, are reported too;
// two static colliders never are. A collider that is disabled or destroyed ends its pairs: the
// other side gets its exit message. Colliders and bodies may be enabled, disabled, moved or
// destroyed inside these callbacks.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace engine {

class Object;

struct RaycastHit {
  engine::Collider* Collider = nullptr;
  engine::Rigidbody* Rigidbody = nullptr;  // the collider's body, null when static
  Vector3 Point{};                 // world space; for sweeps, where the shape first touches
  Vector3 Normal{};                // the surface normal of what was hit, towards the query
  float Distance = 0;              // along the query's direction
};

enum class QueryTriggers { IGNORE, COLLIDE };

struct QueryFilter {
  uint32_t LayerMask = 0xFFFFFFFFu;         // bit n: colliders on objects of layer n
  QueryTriggers Triggers = QueryTriggers::IGNORE;
  const Object* Ignore = nullptr;            // colliders on this object or below it are skipped
};

class Physics {
 public:
  static constexpr int kLayerCount = 32;

  // Gravity of every world, now and later.
  static Vector3 Gravity();
  static void SetGravity(Vector3 gravity);

  // The first collider along a ray from `origin` in `direction` within `max_distance`.
  [[nodiscard]] static bool Raycast(Vector3 origin, Vector3 direction, float max_distance, RaycastHit* hit = nullptr,
                      const QueryFilter& filter = {});
  // Sweeps: the first collider a shape touches when moved from its start along `direction` by up
  // to `max_distance`. Colliders the shape already overlaps at its start are not reported.
  [[nodiscard]] static bool SphereCast(Vector3 origin, float radius, Vector3 direction, float max_distance,
                         RaycastHit* hit = nullptr, const QueryFilter& filter = {});
  [[nodiscard]] static bool BoxCast(Vector3 center, Vector3 half_extents, Quaternion orientation, Vector3 direction,
                      float max_distance, RaycastHit* hit = nullptr, const QueryFilter& filter = {});
  // A capsule between the centres of its two caps.
  [[nodiscard]] static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float max_distance,
                          RaycastHit* hit = nullptr, const QueryFilter& filter = {});
  // Sweeps a collider's own shape from its current pose; the colliders of its own rigid body (or
  // the collider itself, when static) are skipped.
  [[nodiscard]] static bool ColliderCast(const Collider& collider, Vector3 direction, float max_distance,
                           RaycastHit* hit = nullptr, QueryFilter filter = {});

  // Pairs that never touch. Ignoring a pair lasts while both colliders stay enabled.
  static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider& a, const Collider& b);
  // Layers (Object::Layer(), 0..31) that never touch each other.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Brings every world in line with the transforms now (queries and steps do it themselves).
  static void SyncTransforms();
};

}  // namespace engine
