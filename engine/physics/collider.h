// Colliders: the shapes that touch. Box, sphere, capsule and cylinder, each with a centre in its
// object's local space; sizes follow the object's world scale.
//
//   auto* box = wall->AddComponent<engine::BoxCollider>();
//   box->SetSize({4, 1, 0.5f});
//   auto* zone = gate->AddComponent<engine::SphereCollider>();
//   zone->SetIsTrigger(true);           // reports OnTriggerEnter/Exit, never pushes
//   box->SetEnabled(false);             // a disabled collider touches nothing
//
// A collider belongs to the nearest enabled Rigidbody on its object or above it; without one it is
// static (it never moves by itself, but follows its transform when code moves it). Contacts and
// trigger passes reach every component of the collider's object and of its rigid body's object,
// after the physics step (see engine/physics/physics.h for the order and the rules).
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Rigidbody;
class Object;
class Physics;

namespace physics_detail {
struct ColliderRecord;
class World;
}  // namespace physics_detail

// One contact between two colliders, as seen from one of them. The pointers are valid during the
// callback; hold a Ref<> to keep one.
struct Collision {
  engine::Collider* Collider = nullptr;       // the other collider
  engine::Object* Object = nullptr;           // its object
  engine::Rigidbody* Rigidbody = nullptr;     // its rigid body, null when it is static
  engine::Collider* ThisCollider = nullptr;   // the collider on this side of the contact
  Vector3 Point{};                     // a contact point in world space
  Vector3 Normal{};                    // the contact normal, from the other collider towards this one
  Vector3 RelativeVelocity{};         // the other's velocity minus this one's, at the point
  Vector3 Impulse{};                   // total impulse the step applied to this side (zero for kinematic pairs)
};

// Which way the long axis of a capsule or a cylinder runs in its object's space.
enum class ColliderAxis { X = 0, Y = 1, Z = 2 };

class Collider : public Component {
 public:
  bool IsTrigger() const { return is_trigger_; }
  void SetIsTrigger(bool trigger);
  Vector3 Center() const { return center_; }
  void SetCenter(Vector3 center);

  // The rigid body this collider moves with now (null while it is static or not in a world).
  Rigidbody* AttachedRigidbody() const;

  // Shape kinds, for the physics world.
  enum class Kind { BOX, SPHERE, CAPSULE, CYLINDER };
  Kind ShapeKind() const { return kind_; }

 protected:
  explicit Collider(Kind kind) : kind_(kind) {}
  void OnEnable() override;
  void OnDisable() override;
  // Called by the shape setters: the world rebuilds the shape before the next step or query.
  void ShapeChanged();
  // Rejects sizes that are negative or not finite (logged), keeping the old value.
  bool AcceptSize(float value, const char* what) const;

 private:
  friend class physics_detail::World;
  friend class Physics;
  Kind kind_;
  bool is_trigger_ = false;
  Vector3 center_;
  physics_detail::ColliderRecord* record_ = nullptr;
};

class BoxCollider : public Collider {
  BRANNOC_COMPONENT(BoxCollider)
 public:
  BoxCollider() : Collider(Kind::BOX) {}
  // Full edge lengths in the object's local space.
  Vector3 Size() const { return size_; }
  void SetSize(Vector3 size);

 private:
  Vector3 size_ = Vector3::One();
};

class SphereCollider : public Collider {
  BRANNOC_COMPONENT(SphereCollider)
 public:
  SphereCollider() : Collider(Kind::SPHERE) {}
  float Radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  float radius_ = 0.5f;
};

// The shapes measured along an axis: a radius, a height and the axis (Direction) they lie along.
class AxialCollider : public Collider {
 public:
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);
  ColliderAxis Direction() const { return direction_; }
  void SetDirection(ColliderAxis direction);

 protected:
  explicit AxialCollider(Kind kind) : Collider(kind) {}

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  ColliderAxis direction_ = ColliderAxis::Y;
};

// A capsule: a cylinder of the given radius capped by two half spheres; Height is the whole length
// from cap to cap (never less than the diameter).
class CapsuleCollider : public AxialCollider {
  BRANNOC_COMPONENT(CapsuleCollider)
 public:
  CapsuleCollider() : AxialCollider(Kind::CAPSULE) {}
};

class CylinderCollider : public AxialCollider {
  BRANNOC_COMPONENT(CylinderCollider)
 public:
  CylinderCollider() : AxialCollider(Kind::CYLINDER) {}
};

}  // namespace engine
