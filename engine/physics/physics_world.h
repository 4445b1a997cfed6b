// Internal to engine/physics: the world of one scene, the records that tie components to Bullet's
// objects, and the step. Components talk to their world through this; game code never does.
//
// Bullet's types are only named here (their headers stay in the .cpp files). Records are made when
// a component is enabled and dropped when it is disabled; the Bullet side is (re)built lazily, in
// Prepare(), before a step, a query or a rigid body call that needs it.
//
// The world's code is kept by topic: physics_world.cpp (making the world, registration, preparing,
// syncing and the step), physics_shapes.cpp (colliders' shapes and where they sit),
// physics_bodies.cpp (building bodies, the rigid body calls), physics_joints.cpp (constraints),
// physics_contacts.cpp (pair filtering, contacts and their delivery), physics_queries.cpp (rays and
// sweeps); physics_bullet.h holds what they share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics.h"
#include "engine/scene/ref.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btConvexShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;
class btEmptyShape;
class btOverlapFilterCallback;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btTypedConstraint;

namespace engine {

class PhysicsSystem;
class Scene;
class Transform;

namespace physics_detail {

struct Pose {
  Vector3 Position{};
  Quaternion Rotation{};
  Pose operator*(const Pose& o) const { return {Position + Rotation * o.Position, (Rotation * o.Rotation).Normalized()}; }
  Pose Inverse() const {
    Quaternion inv = Quaternion::Inverse(Rotation);
    return {inv * -Position, inv};
  }
  static Pose Of(const Transform& t);
};

class World;
class BodyMotionState;
struct ColliderRecord;
struct JointRecord;

struct BodyRecord {
  // Both out of line, where the motion state's type is complete.
  BodyRecord();
  ~BodyRecord();
  engine::physics_detail::World* World = nullptr;
  Rigidbody* Component = nullptr;
  std::unique_ptr<BodyMotionState> Motion{};
  std::unique_ptr<btCompoundShape> Compound{};
  std::unique_ptr<btEmptyShape> Empty{};
  std::unique_ptr<btRigidBody> Body{};
  std::vector<ColliderRecord*> Solids{};    // the compound's children, in order
  std::vector<ColliderRecord*> Triggers{};  // trigger colliders riding on this body
  Pose Com{};                               // the body's frame (centre of mass) in its object's frame
  bool StructureDirty = true;              // colliders, mass or motion type changed: rebuild
  bool SettingsDirty = true;               // gravity, drag, rotation freeze changed
  bool InWorld = false;
  bool BuiltKinematic = false;
  bool EverBuilt = false;
  bool WasActive = false;                // awake at the start of the current step
  uint64_t VersionSeen = 0;
  float DampingStep = -1;                // the step the damping was computed for
  Vector3 Force{}, Torque{}, Acceleration{}, AngularAcceleration{};  // for the next step, world frame
  Vector3 VelocityBefore{}, AngularBefore{}, ComBefore{};          // at the start of the current step
};

struct ColliderRecord {
  ~ColliderRecord();
  engine::physics_detail::World* World = nullptr;
  Collider* Component = nullptr;
  uint32_t Id = 0;
  BodyRecord* Owner = nullptr;
  std::unique_ptr<btCollisionShape> Shape{};
  std::unique_ptr<btCollisionObject> Object{};  // static colliders and triggers have their own
  bool Placed = false;                          // in its owner's compound, or its object in the world
  bool ShapeDirty = true;
  bool Trigger = false;                       // as placed
  Pose Local{};    // the shape's pose in the owner object's frame; in world space when static
  Vector3 ScaleSeen{};
  uint64_t VersionSeen = 0;
  int Layer = 0;
  float Volume = 0;
  std::vector<uint32_t> Ignored{};  // ids of colliders this one never touches
  // The transforms from the collider's object up to its owner's (or to the root when static), as
  // they were when the owner was found: while they stay the same, so does the owner.
  std::vector<const Transform*> Chain{};
};

struct JointRecord {
  ~JointRecord();
  engine::physics_detail::World* World = nullptr;
  Joint* Component = nullptr;
  std::unique_ptr<btTypedConstraint> Constraint{};
  BodyRecord* A = nullptr;           // linked bodies, while the constraint exists
  BodyRecord* B = nullptr;
  Rigidbody* ConnectedSeen = nullptr;
  bool FramesDirty = true;          // take the rest pose from the current poses
  Pose FrameA{}, FrameB{};         // joint frames in the objects' frames (b: world without a body)
};

// The result of a query in one world.
struct QueryHit {
  ColliderRecord* Collider = nullptr;
  float Fraction = 1;
  Vector3 Point{}, Normal{};
};

// A contact or trigger pair that began or ended, waiting for delivery after the step.
struct PairEvent {
  enum Kind { COLLISION_ENTER, COLLISION_EXIT, TRIGGER_ENTER, TRIGGER_EXIT } EventKind;
  uint32_t Lo = 0, Hi = 0;  // collider ids
  Ref<Collider> A{}, B{};   // a has id lo
  Ref<Rigidbody> BodyA{}, BodyB{};  // their bodies when the pair was seen
  Vector3 Point{};
  Vector3 NormalA{};       // from b towards a
  Vector3 RelativeVelocityA{};  // b's velocity minus a's at the point
  Vector3 ImpulseA{};
  bool Cancelled = false;
};

// Shape parameters of a collider at a world scale, in Bullet's terms.
struct ShapeSpec {
  Collider::Kind Kind = Collider::Kind::BOX;
  Vector3 HalfExtents{};  // box; cylinder (along its axis: half height)
  float Radius = 0;        // sphere, capsule
  float HalfLength = 0;   // capsule: half the straight part
  int Axis = 1;
  Vector3 Center{};       // scaled centre in the object's frame
  float Volume = 0;
  static ShapeSpec Of(const Collider& c, Vector3 scale);
};
[[nodiscard]] std::unique_ptr<btCollisionShape> MakeShape(const ShapeSpec& spec);

class World {
 public:
  World(PhysicsSystem& system, Scene& scene);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Scene* GetScene() const { return scene_; }

  // Registration, from the components' OnEnable/OnDisable.
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);
  void Add(Collider& c);
  void Remove(Collider& c);
  void Add(Joint& j);
  void Remove(Joint& j);
  void BodyChanged(BodyRecord& r, bool structure);
  void ColliderChanged(ColliderRecord& r);
  void JointChanged(JointRecord& r);

  // Builds what changed (cheap when nothing did).
  void Prepare();
  // Prepare, then follows transforms moved by code since the last step. Before a step, kinematic
  // bodies are left to Bullet, which reads them through their motion states anyway.
  void Sync(bool before_step = false);
  // One step of `dt` seconds (the fixed step its caller runs; the world reads no clock): Sync,
  // forces, Bullet's step, poses back to the transforms.
  void Step(float dt);
  // Delivers the pairs that began or ended (also those ended by disabling colliders).
  void DeliverEvents();
  // Components whose objects moved to another scene; they leave this world.
  void TakeStrays(std::vector<Component*>& out);

  // Rigid body access (the body is prepared first).
  Vector3 Velocity(BodyRecord& r);
  void SetVelocity(BodyRecord& r, Vector3 v);
  Vector3 AngularVelocity(BodyRecord& r);
  void SetAngularVelocity(BodyRecord& r, Vector3 w);
  void AddForce(BodyRecord& r, Vector3 force, ForceMode mode);
  void AddForceAtPosition(BodyRecord& r, Vector3 force, Vector3 position, ForceMode mode);
  void AddTorque(BodyRecord& r, Vector3 torque, ForceMode mode);
  Vector3 WorldCenterOfMass(BodyRecord& r);
  bool IsSleeping(BodyRecord& r);
  void WakeUp(BodyRecord& r);
  void Sleep(BodyRecord& r);

  // Queries (the world is synced first).
  [[nodiscard]] bool Raycast(Vector3 from, Vector3 to, const QueryFilter& filter, QueryHit* hit);
  [[nodiscard]] bool Sweep(const ShapeSpec& shape, const Pose& from, Vector3 to_position, const QueryFilter& filter,
             const BodyRecord* skip_body, const ColliderRecord* skip_collider, QueryHit* hit);

  // Filtering.
  bool PairAllowed(const ColliderRecord& a, const ColliderRecord& b) const;
  bool ObjectsMayTouch(const btCollisionObject* a, const btCollisionObject* b) const;
  void SetIgnored(ColliderRecord& a, ColliderRecord& b, bool ignore);
  void FilterChanged();  // the layer table changed
  void SetGravity(Vector3 g);

  // Bullet's callbacks.
  void BeforeTick();
  void AfterTick();

  size_t BodyCount() const { return bodies_.size(); }
  size_t ColliderCount() const { return colliders_.size(); }

 private:
  struct Touch {
    ColliderRecord* Lo = nullptr;
    ColliderRecord* Hi = nullptr;
    Vector3 Point{}, NormalLo{}, ImpulseLo{};
  };
  using PairKey = std::pair<uint32_t, uint32_t>;

  BodyRecord* FindOwner(const Collider& c) const;
  void RememberChain(ColliderRecord& r) const;
  bool ChainHolds(const ColliderRecord& r) const;
  void ResolveOwners();
  void Unplace(ColliderRecord& r);
  void Place(ColliderRecord& r);
  void RebuildBody(BodyRecord& r);
  void ApplySettings(BodyRecord& r, float step);
  void AddBodyToWorld(BodyRecord& r);
  void RemoveBodyFromWorld(BodyRecord& r);
  void AddObjectToWorld(ColliderRecord& r);
  void RemoveObjectFromWorld(ColliderRecord& r);
  void DropConstraint(JointRecord& j);
  void LinkJoint(JointRecord& j);
  void RefreshPairs(ColliderRecord& r);
  Pose ShapePoseInOwner(const ColliderRecord& r) const;
  void PlaceTriggerObjects(BodyRecord& r);
  void WritePoses();
  void EndPairsOf(const ColliderRecord& r);
  void QueueEvent(PairEvent::Kind kind, const Touch& t);
  Vector3 PointVelocity(const ColliderRecord& r, Vector3 point) const;
  ColliderRecord* ColliderAt(const btCollisionObject* o, int child) const;

  PhysicsSystem& system_;
  Scene* scene_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  // In the order the components came, so that every run builds and steps the same way.
  std::vector<std::unique_ptr<BodyRecord>> bodies_;
  std::vector<std::unique_ptr<ColliderRecord>> colliders_;
  std::vector<std::unique_ptr<JointRecord>> joints_;
  // The step last given to Step: drag is set up for it until a step says otherwise (0 before the
  // first step, when drag cannot act yet).
  float last_step_ = 0;
  uint32_t next_collider_id_ = 1;
  bool owners_dirty_ = false;
  bool structure_dirty_ = false;

  std::map<PairKey, Touch> touching_;
  std::vector<PairEvent> events_;
  size_t next_event_ = 0;  // events before this one have been delivered
  bool delivering_ = false;
};

// Installs Bullet's process-wide callbacks that let colliders inside compounds be filtered.
void InstallChildFilter();

}  // namespace physics_detail
}  // namespace engine
