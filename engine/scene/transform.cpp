/*
 * Keeps each object's local pose and its place among parents and siblings, and works out world
 * values from them. Setters store local values and call MarkDirty, which flags the whole subtree;
 * LocalToWorldMatrix rebuilds a flagged matrix when it is next read. World setters convert into
 * the parent's space and end in the local ones. An object without a parent has its order kept by
 * its Scene, others by the parent's children_, so SetParent must keep both in step.
 */
#include "engine/scene/transform.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

// Goes down even through children already flagged, so the version of every descendant moves on
// with each change.
void Transform::MarkDirty() {
  dirty_ = true;
  ++version_;
  for (Transform* c : children_) c->MarkDirty();
}

uint64_t Transform::Version() const { return version_; }

void Transform::SetLocalPosition(Vector3 p) {
  local_position_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
  local_rotation_ = q.Normalized();
  MarkDirty();
}

void Transform::SetLocalScale(Vector3 s) {
  local_scale_ = s;
  MarkDirty();
}

// A clean matrix implies clean ancestors: the rebuild asks the parent for its matrix first, and a
// change above flags everything below.
const Matrix4x4& Transform::LocalToWorldMatrix() const {
  if (dirty_) {
    Matrix4x4 local = Matrix4x4::TRS(local_position_, local_rotation_, local_scale_);
    world_ = parent_ ? parent_->LocalToWorldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

Vector3 Transform::Position() const {
  if (!parent_) return local_position_;
  const Matrix4x4& m = LocalToWorldMatrix();
  // The translation is in the fourth column.
  return {m.At(0, 3), m.At(1, 3), m.At(2, 3)};
}

void Transform::SetPosition(Vector3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

// Multiplies the rotations up the chain instead of reading them from the matrix, where scale is
// mixed in. Normalizing keeps rounding errors from building up.
Quaternion Transform::Rotation() const {
  return parent_ ? (parent_->Rotation() * local_rotation_).Normalized() : local_rotation_;
}

void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->Rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  SetPosition(p);
  SetRotation(q);
}

namespace {
// How much `m` stretches each of the axes of a frame turned by `axes` (in m's own frame), read in
// the frame `world_axes` those axes have in the world: the diagonal of world_axes⁻¹ · m · axes.
// Exact without shear; with shear (a turned child of a non-uniformly scaled parent) the nearest
// reading along the object's own axes.
Vector3 StretchAlongAxes(const Matrix4x4& m, Quaternion axes, Quaternion world_axes) {
  Quaternion inv = Quaternion::Inverse(world_axes);
  const Vector3 unit[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
  Vector3 out;
  for (int i = 0; i < 3; ++i) out[i] = (inv * m.MultiplyVector(axes * unit[i]))[i];
  return out;
}
}  // namespace

// Without rotation, a local scale of 3 under a parent scaled by 2 gives 6.
Vector3 Transform::LossyScale() const {
  if (!parent_) return local_scale_;
  return StretchAlongAxes(LocalToWorldMatrix(), Quaternion::Identity(), Rotation());
}

// For SELF only the direction is turned, not scaled: a delta of length 1 moves the object one
// world unit even under a parent scaled by 2.
void Transform::Translate(Vector3 delta, Space space) {
  if (space == Space::SELF) delta = Rotation() * delta;
  SetPosition(Position() + delta);
}

void Transform::Rotate(Vector3 euler, Space space) {
  Quaternion q = Quaternion::Euler(euler);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::SELF)
    SetLocalRotation(local_rotation_ * q);
  else
    SetRotation(q * Rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
  Quaternion q = Quaternion::AngleAxis(degrees, axis);
  if (space == Space::SELF)
    SetLocalRotation(local_rotation_ * q);
  else
    SetRotation(q * Rotation());
}

// Turns the offset from the point and the object alike. From (3, 0, 0), 180 degrees about the up
// axis through (1, 0, 0) takes the offset (2, 0, 0) to (-2, 0, 0), so the object ends at (-1, 0,
// 0).
void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
  if (axis.SqrMagnitude() == 0) return;
  Quaternion q = Quaternion::AngleAxis(degrees, axis);
  SetPositionAndRotation(point + q * (Position() - point), q * Rotation());
}

void Transform::LookAt(Vector3 target, Vector3 up) {
  Vector3 d = target - Position();
  // Closer than about a millionth of a unit there is no usable direction, so the rotation stays.
  if (d.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(d, up));
}

// Only unlinks: the local pose and the cached matrix are left as they were, so SetParent has to
// call MarkDirty after linking anew.
void Transform::DetachFromParent() {
  if (parent_) {
    // A child destroyed along with its parent is left in the parent's list: the parent drops all
    // its destroyed children in one pass (see Lifecycle::DestroyNow).
    const Object& p = *parent_->object_;
    if (!(object_->destroy_pending_ && p.destroy_pending_)) {
      auto& siblings = parent_->children_;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = nullptr;
  } else if (Scene* s = object_->GetScene()) {
    s->RemoveRoot(object_);
  }
}

// Refused moves leave everything as it was. IsChildOf counts the object itself, so making it its
// own parent is refused as well. A null parent makes the object a root of the scene it is in.
void Transform::SetParent(Transform* parent, bool world_position_stays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  if (object_->IsDestroyed()) return;
  if (parent) {
    const Object& p = parent->GetObject();
    if (p.IsDestroyed() || p.destroy_pending_) {
      // Joining it now would leave this object pointing at a released parent.
      Log::Error("Cannot set the parent of '" + object_->Name() + "' to '" + p.Name() + "' while it is being destroyed",
                 object_->Name());
      return;
    }
    if (p.IsTemplate() != object_->IsTemplate()) {
      Log::Error("Cannot set the parent of '" + object_->Name() + "' to '" + p.Name() +
                     "': a template's objects and scene objects do not mix",
                 object_->Name());
      return;
    }
  }
  // Read while the old parent is still linked; after the detach these would give different values.
  Vector3 wp = Position();
  Quaternion wr = Rotation();
  Vector3 ws = LossyScale();
  DetachFromParent();
  Scene* target_scene = parent ? parent->GetObject().GetScene() : object_->GetScene();
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(this);
  }
  // Crossing scenes moves the object over and tells whether it becomes a root there. Within one
  // scene only a new root needs listing. With no scene at all, only the links change.
  if (target_scene && object_->GetScene() != target_scene) {
    Lifecycle::MoveToScene(*object_, *target_scene, parent == nullptr);
  } else if (!parent && target_scene) {
    target_scene->AddRoot(object_);
  }
  if (world_position_stays) {
    local_position_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
    // Must be set before the scale, which is measured along the axes this rotation gives.
    local_rotation_ = parent_ ? (Quaternion::Inverse(parent_->Rotation()) * wr).Normalized() : wr;
    // The parent's stretch along this object's own axes, as they will lie under it.
    Vector3 ps = parent_ ? StretchAlongAxes(parent_->LocalToWorldMatrix(), local_rotation_,
                                            (parent_->Rotation() * local_rotation_).Normalized())
                         : Vector3::One();
    // Undoes the parent's stretch: a world scale of 6 under a stretch of 2 becomes 3. Where the
    // parent is flattened to 0, the world value is kept to avoid dividing by zero.
    local_scale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  // Needed even when the local pose is kept, since the new parent changes the world matrix.
  MarkDirty();
  // Activity is inherited, so it is worked out again under the new parent; a root counts as having
  // an active one.
  if (!object_->IsTemplate()) Lifecycle::PropagateActive(*object_, parent_ ? parent_->GetObject().ActiveInHierarchy() : true);
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= int(children_.size())) return nullptr;
  return children_[size_t(index)];
}

// Takes the first living match on each level and does not go back: if only the second of two "Arm"
// children has a "Tip", "Arm/Tip" gives null. An empty path gives this transform. Indexed names
// like "Arm[1]" have no special meaning here.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->GetObject().Name() == name && !c->GetObject().IsDestroyed()) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// True for the transform itself too, which SetParent relies on.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// Gives 0 when the object is in no list, so 0 alone does not prove it is listed first.
int Transform::SiblingIndex() const {
  const std::vector<Transform*>* list = parent_ ? &parent_->children_ : nullptr;
  if (list) {
    auto it = std::find(list->begin(), list->end(), this);
    return it == list->end() ? 0 : int(it - list->begin());
  }
  if (Scene* s = object_->GetScene()) return std::max(0, s->RootIndex(object_));
  return 0;
}

// The index counts in the list without the item: moving A to 1 in [A, B, C] gives [B, A, C].
// Values out of range go to the nearest end.
template <class T>
static void MoveInList(std::vector<T>& list, T item, int index) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  index = std::clamp(index, 0, int(list.size()));
  list.insert(list.begin() + index, item);
}

void Transform::SetSiblingIndex(int index) {
  if (parent_)
    MoveInList(parent_->children_, this, index);
  else if (Scene* s = object_->GetScene())
    s->MoveRoot(object_, index);
}

}  // namespace engine
