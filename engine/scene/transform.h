// The position, rotation and scale of a scene object, and its place in the hierarchy.
//
// Local values are relative to the parent; world values are computed through the parents. Rotations
// are quaternions; Euler angles are applied z, x, y and read back in [0, 360).
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Object;

enum class Space { SELF, WORLD };

class Transform {
 public:
  explicit Transform(Object& owner) : object_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& GetObject() const { return *object_; }

  Vector3 LocalPosition() const { return local_position_; }
  void SetLocalPosition(Vector3 p);
  Quaternion LocalRotation() const { return local_rotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 LocalEulerAngles() const { return local_rotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
  Vector3 LocalScale() const { return local_scale_; }
  void SetLocalScale(Vector3 s);

  Vector3 Position() const;
  void SetPosition(Vector3 p);
  Quaternion Rotation() const;
  void SetRotation(Quaternion q);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  // The world scale as far as it can be told without shear.
  Vector3 LossyScale() const;

  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }

  const Matrix4x4& LocalToWorldMatrix() const;
  Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
  Vector3 TransformPoint(Vector3 p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(Vector3 p) const { return WorldToLocalMatrix().MultiplyPoint3x4(p); }
  Vector3 TransformDirection(Vector3 d) const { return Rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(Rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const { return LocalToWorldMatrix().MultiplyVector(v); }

  void Translate(Vector3 delta, Space space = Space::SELF);
  void Rotate(Vector3 euler, Space space = Space::SELF);
  void Rotate(Vector3 axis, float degrees, Space space = Space::SELF);
  // Turns the transform `degrees` about the world `axis` through the world `point`: its position
  // swings around the point and its rotation turns with it. A zero axis changes nothing.
  void RotateAround(Vector3 point, Vector3 axis, float degrees);
  void LookAt(Vector3 target, Vector3 up = Vector3::Up());

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  // With `world_position_stays` the world pose is kept and the local one recomputed; without it
  // the local pose is kept. A parent in another scene moves the object (and its children) there.
  void SetParent(Transform* parent, bool world_position_stays = true);
  Transform* Root();
  int ChildCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const;
  // While a parent is being destroyed, the children already destroyed with it stay listed (and
  // read IsDestroyed()) until its own OnDisable/OnDestroy run; Find skips them.
  const std::vector<Transform*>& Children() const { return children_; }
  // A descendant by a path of names separated by '/', e.g. "Body/Head".
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself too
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }

  // Increases whenever this transform's world pose may have changed (own or a parent's change).
  uint64_t Version() const;

 private:
  friend class Object;
  friend class Scene;
  friend class Lifecycle;
  void MarkDirty();
  void DetachFromParent();

  Object* object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 local_position_;
  Quaternion local_rotation_;
  Vector3 local_scale_ = Vector3::One();
  mutable Matrix4x4 world_;
  mutable bool dirty_ = true;
  uint64_t version_ = 1;
};

}  // namespace engine
