/*
 * Creates, finds, copies and destroys scene objects. A live object is listed in a scene, while a
 * detached one has a null scene_, which is also what marks it as a template. Copying has two
 * stages: CloneTree builds a detached tree in which no message runs, then Adopt enters it into a
 * scene and wakes it, so a pose set between the two is in place before Awake. Destruction is
 * queued with the SceneManager or done at once by Lifecycle::DestroyNow.
 */
#include "engine/scene/object.h"

#include <cassert>

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

namespace engine {

Object::Object(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene), transform_(*this) {}

Object::~Object() = default;

// The constructor is private, so std::make_shared cannot reach it. The shared owner made here is
// what lets shared_from_this work later, in Ref and MoveToScene.
std::shared_ptr<Object> Object::MakeShared(std::string name, Scene* scene) {
  return std::shared_ptr<Object>(new Object(std::move(name), scene));
}

namespace {
// A parent that is destroyed, or part of a template, cannot take a live object: it goes to the
// root of the scene instead (a pointer to a released parent must never be kept).
Transform* UsableParent(Transform* parent, const std::string& child) {
  if (!parent) return nullptr;
  const Object& p = parent->GetObject();
  if (!p.IsDestroyed() && !p.IsTemplate()) return parent;
  Log::Error("Cannot put '" + child + "' under '" + p.Name() + "': that object is " +
             (p.IsTemplate() ? "part of a template" : "destroyed") + "; it goes to the root of the scene");
  return nullptr;
}
}  // namespace

Object* Object::Create(std::string name, Transform* parent) {
  parent = UsableParent(parent, name);
  // The parent decides the scene: a child of a persistent object is created in the persistent
  // scene even while another one is active.
  Scene* scene = parent ? parent->GetObject().GetScene() : SceneManager::Current().Active();
  assert(scene && "Object::Create needs a loaded scene or a live parent");
  auto obj = MakeShared(std::move(name), scene);
  Object* raw = obj.get();
  scene->AddObject(std::move(obj), parent == nullptr);
  if (parent) {
    // No components exist yet, so copying the parent's flag is enough: under an inactive parent
    // the object starts inactive, and a component added to it is not awoken yet.
    raw->transform_.parent_ = parent;
    parent->children_.push_back(&raw->transform_);
    raw->active_in_hierarchy_ = parent->GetObject().ActiveInHierarchy();
  }
  return raw;
}

void Object::SetActive(bool active) {
  if (active_self_ == active || destroyed_) return;
  active_self_ = active;
  // In a template only the flag is stored; CloneTree copies it, so copies start with it.
  if (IsTemplate()) return;
  Transform* p = transform_.Parent();
  Lifecycle::PropagateActive(*this, p ? p->GetObject().ActiveInHierarchy() : true);
}

Component* Object::Attach(std::shared_ptr<Component> component) {
  Component* c = component.get();
  c->object_ = this;
  if (destroyed_) {
    // Kept with the object (released with it at the end of the frame), never awoken.
    Log::Error("AddComponent: '" + name_ + "' is destroyed; the " + c->Type().Name() + " added to it stays inert", name_);
    c->destroy_pending_ = c->destroyed_ = true;
    components_.push_back(std::move(component));
    return c;
  }
  // Listed and registered before Refresh, since Awake may run inside it and look the component up
  // or destroy it; `c` can still be returned because memory is released only at the end of the
  // frame. On a detached object, registering and waking wait for Adopt.
  components_.push_back(std::move(component));
  if (scene_) {
    scene_->RegisterComponent(c);
    Lifecycle::Refresh(*c);
  }
  return c;
}

Component* Object::AddComponent(const TypeInfo& type) { return Attach(type.Create()); }

int Object::SendMessage(std::string_view name) {
  int called = 0;
  // Copy: a method may add or remove components.
  auto comps = components_;
  for (auto& c : comps) {
    // Tested inside the loop, as an earlier method may have destroyed a later component.
    // Components added meanwhile are not in the copy and are not called.
    if (c->IsDestroyed()) continue;
    if (auto* m = c->Type().FindMethod(name)) {
      (*m)(*c);
      ++called;
    }
  }
  return called;
}

// A snapshot in scene order, so callers can create or move objects while walking it. The null test
// skips slots emptied by TakeObject.
std::vector<Object*> AllLiveObjects(bool include_inactive) {
  std::vector<Object*> out;
  if (!SceneManager::Exists()) return out;
  for (Scene* s : SceneManager::Current().Loaded())
    for (auto& o : s->objects_)
      if (o && !o->IsDestroyed() && (include_inactive || o->ActiveInHierarchy())) out.push_back(o.get());
  return out;
}

Object* Object::Find(std::string_view name) {
  for (Object* o : AllLiveObjects(false))
    if (o->Name() == name) return o;
  return nullptr;
}

Object* Object::FindWithTag(std::string_view tag) {
  for (Object* o : AllLiveObjects(false))
    if (o->Tag() == tag) return o;
  return nullptr;
}

std::vector<Object*> Object::FindObjectsWithTag(std::string_view tag) {
  std::vector<Object*> out;
  for (Object* o : AllLiveObjects(false))
    if (o->Tag() == tag) out.push_back(o);
  return out;
}

// ---- detached trees (copies and templates) ------------------------------------------------------

std::shared_ptr<Object> Lifecycle::MakeDetached(std::string name) { return Object::MakeShared(std::move(name), nullptr); }

// Neither registers nor refreshes the component, so no message runs.
void Lifecycle::AttachDetached(Object& o, std::shared_ptr<Component> c) {
  c->object_ = &o;
  o.components_.push_back(std::move(c));
}

void Lifecycle::SetDetachedParent(Object& child, Object& parent) {
  child.transform_.parent_ = &parent.transform_;
  parent.transform_.children_.push_back(&child.transform_);
  child.transform_.MarkDirty();
}

std::vector<std::shared_ptr<Object>> Lifecycle::CloneTree(const Object& src) {
  CopyContext ctx;
  return CloneTree(src, ctx);
}

std::vector<std::shared_ptr<Object>> Lifecycle::CloneTree(const Object& src, CopyContext& ctx) {
  std::vector<std::shared_ptr<Object>> out;
  // Pass 1: objects and components, with the map from originals to copies.
  struct Item {
    const Object* src;
    Object* dst;
  };
  std::vector<Item> items;
  // The explicit stack visits parents before their children: for A with children B and C, where B
  // has a child D, the result is A, B, D, C. Adopt relies on the root being first.
  std::vector<std::pair<const Object*, Object*>> stack{{&src, nullptr}};
  while (!stack.empty()) {
    auto [s, parent] = stack.back();
    stack.pop_back();
    auto d = MakeDetached(s->name_);
    d->tag_ = s->tag_;
    d->layer_ = s->layer_;
    d->active_self_ = s->active_self_;
    d->transform_.local_position_ = s->transform_.local_position_;
    d->transform_.local_rotation_ = s->transform_.local_rotation_;
    d->transform_.local_scale_ = s->transform_.local_scale_;
    if (parent) SetDetachedParent(*d, *parent);
    ctx.Objects[s] = d.get();
    for (auto& c : s->components_) {
      if (c->destroyed_) continue;
      auto copy = c->Type().Create();
      copy->enabled_ = c->enabled_;
      ctx.Components[c.get()] = copy.get();
      AttachDetached(*d, std::move(copy));
    }
    items.push_back({s, d.get()});
    // `out` owns the copies, which keeps the raw pointers in `items`, `stack` and `ctx` valid
    // through both passes.
    out.push_back(d);
    // Children pushed in reverse so they come out in sibling order.
    const auto& kids = s->transform_.children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (!(*it)->GetObject().destroyed_) stack.push_back({&(*it)->GetObject(), d.get()});
  }
  // Pass 2: fields, with references inside the tree pointed at the copies.
  for (auto& item : items) {
    for (auto& c : item.src->components_) {
      if (c->destroyed_) continue;
      // Pass 1 skipped the same destroyed components, so an entry exists. Fields wait for this
      // pass because a reference may point further along the tree: a field on B that points to C
      // has no copy to map to until C is visited.
      Component* dst = ctx.Components[c.get()];
      for (const FieldInfo& f : c->Type().Fields()) f.Copy(*c, *dst, ctx);
    }
  }
  return out;
}

void Lifecycle::MoveToScene(Object& o, Scene& scene, bool as_root) {
  if (o.destroyed_) return;
  if (o.scene_ == &scene) {
    if (as_root) scene.AddRoot(&o);
    return;
  }
  Scene* old = o.scene_;
  // TakeObject empties the old scene's slot, which may hold the last reference, so `keep` must
  // carry the object until AddObject stores it again.
  std::shared_ptr<Object> keep = old ? old->TakeObject(&o) : nullptr;
  if (!keep) keep = o.shared_from_this();
  // Must come before RegisterComponent below, which overwrites the slot number that locates the
  // component in the old scene's list.
  for (auto& c : o.components_)
    if (old) old->UnregisterComponent(c.get());
  o.scene_ = &scene;
  scene.AddObject(std::move(keep), as_root);
  for (auto& c : o.components_)
    if (!c->destroyed_) scene.RegisterComponent(c.get());
  // Children destroyed along with a parent that is still being destroyed linger in its list
  // until it drops them: they stay out of the new scene.
  for (Transform* child : o.transform_.children_)
    if (!child->GetObject().destroyed_) MoveToScene(child->GetObject(), scene, false);
}

Object* Lifecycle::Adopt(std::vector<std::shared_ptr<Object>> tree, Scene& scene, Transform* parent) {
  if (tree.empty()) return nullptr;
  Object* root = tree.front().get();
  // The whole tree is entered and registered before anything wakes, so an Awake can already find
  // the other parts of the copy.
  for (size_t i = 0; i < tree.size(); ++i) {
    Object& o = *tree[i];
    o.scene_ = &scene;
    bool is_root = (i == 0) && parent == nullptr;
    scene.AddObject(tree[i], is_root);
    for (auto& c : o.components_) scene.RegisterComponent(c.get());
  }
  if (parent) {
    root->transform_.parent_ = parent;
    parent->children_.push_back(&root->transform_);
    if (parent->GetObject().scene_ != &scene) MoveToScene(*root, *parent->GetObject().scene_, false);
  }
  root->transform_.MarkDirty();
  // Wake the tree: active-in-hierarchy starts false so that every active object comes alive.
  for (auto& o : tree) o->active_in_hierarchy_ = false;
  // `tree` still holds a reference to each object, so `root` can be returned even if an Awake
  // destroys it. Under an inactive parent nothing wakes yet.
  PropagateActive(*root, parent ? parent->GetObject().ActiveInHierarchy() : true);
  return root;
}

// ---- copying and destroying --------------------------------------------------------------------

namespace {
Object* InstantiateWith(const Object& original, Transform* parent, CopyContext& ctx) {
  parent = UsableParent(parent, original.Name());
  Scene* scene = parent ? parent->GetObject().GetScene() : SceneManager::Current().Active();
  assert(scene);
  auto tree = Lifecycle::CloneTree(original, ctx);
  // Under a parent, or from a template, the copied local pose is kept. Otherwise an original at
  // local x 1, under an unrotated and unscaled parent at x 4, gets its root copy at x 5. Scale is
  // not converted: the copy keeps the local one.
  if (!parent && !original.IsTemplate()) {
    // A root copy keeps the original's world pose.
    Transform& t = tree.front()->GetTransform();
    t.SetLocalPosition(original.GetTransform().Position());
    t.SetLocalRotation(original.GetTransform().Rotation());
  }
  return Lifecycle::Adopt(std::move(tree), *scene, parent);
}
}  // namespace

Object* Instantiate(const Object& original, Transform* parent) {
  CopyContext ctx;
  return InstantiateWith(original, parent, ctx);
}

Component* InstantiateComponent(const Component& component, Transform* parent) {
  CopyContext ctx;
  InstantiateWith(component.GetObject(), parent, ctx);
  // Found through the copy's own map: the copy's Awake may have added or removed components.
  auto it = ctx.Components.find(&component);
  // A component already destroyed before the copy was made is not in the map. One destroyed by its
  // own messages still has its memory until the end of the frame, so its flag can be read.
  if (it == ctx.Components.end() || it->second->IsDestroyed()) return nullptr;
  return it->second;
}

Object* Instantiate(const Object& original, Vector3 position, Quaternion rotation, Transform* parent) {
  parent = UsableParent(parent, original.Name());
  Scene* scene = parent ? parent->GetObject().GetScene() : SceneManager::Current().Active();
  assert(scene);
  auto tree = Lifecycle::CloneTree(original);
  Object* root = tree.front().get();
  if (parent) {
    // World pose requested under a parent: convert to the parent's frame before waking.
    root->GetTransform().SetLocalPosition(parent->InverseTransformPoint(position));
    // For turns about one axis, a parent at 90 degrees and a requested 120 give a local 30.
    root->GetTransform().SetLocalRotation(Quaternion::Inverse(parent->Rotation()) * rotation);
  } else {
    root->GetTransform().SetLocalPosition(position);
    root->GetTransform().SetLocalRotation(rotation);
  }
  return Lifecycle::Adopt(std::move(tree), *scene, parent);
}

void Destroy(Object* object, float delay) {
  if (!object || object->IsDestroyed()) return;
  if (object->IsTemplate()) {
    Log::Error("Destroy: a template's objects cannot be destroyed; destroy the template instead", object->Name());
    return;
  }
  // Queues a due time, not a duration: at 10 seconds a delay of 3 gives 13, and a delay of -2
  // counts as zero and gives 10.
  SceneManager::Current().DestroyLater(object, Time::TimeSinceStartPrecise() + std::max(0.0f, delay));
}

void Destroy(Component* component) {
  if (!component || component->IsDestroyed()) return;
  SceneManager::Current().DestroyLater(component, Time::TimeSinceStartPrecise());
}

void DestroyImmediate(Object* object) {
  if (object && !object->IsDestroyed()) Lifecycle::DestroyNow(*object);
}

void DestroyImmediate(Component* component) {
  if (component && !component->IsDestroyed()) Lifecycle::DestroyNow(*component);
}

void DontDestroyOnLoad(Object* object) {
  if (!object || object->IsDestroyed() || object->IsTemplate()) return;
  // The root moves with its live descendants, so a parent and its children stay in one scene.
  Object* root = &object->GetTransform().Root()->GetObject();
  if (root != object) {
    Log::Warning("DontDestroyOnLoad only works for root objects; keeping its root instead", object->Name());
  }
  Scene* persistent = SceneManager::Current().Persistent();
  if (root->GetScene() == persistent) return;
  Lifecycle::MoveToScene(*root, *persistent, true);
}

}  // namespace engine
