#include "engine/scene/object.h"

#include <cassert>

#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/scene.h"

namespace engine {

Object::Object(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene), transform_(*this) {}

Object::~Object() = default;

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
  Scene* scene = parent ? parent->GetObject().GetScene() : Runtime::Current().ActiveScene();
  assert(scene && "Object::Create needs a loaded scene or a live parent");
  auto obj = MakeShared(std::move(name), scene);
  Object* raw = obj.get();
  scene->AddObject(std::move(obj), parent == nullptr);
  if (parent) {
    raw->transform_.parent_ = parent;
    parent->children_.push_back(&raw->transform_);
    raw->active_in_hierarchy_ = parent->GetObject().ActiveInHierarchy();
  }
  return raw;
}

void Object::SetActive(bool active) {
  if (active_self_ == active || destroyed_) return;
  active_self_ = active;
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
    if (c->IsDestroyed()) continue;
    if (auto* m = c->Type().FindMethod(name)) {
      (*m)(*c);
      ++called;
    }
  }
  return called;
}

std::vector<Object*> AllLiveObjects(bool include_inactive) {
  std::vector<Object*> out;
  if (!Runtime::Exists()) return out;
  for (Scene* s : Runtime::Current().LoadedScenes())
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

// ---- lifecycle -------------------------------------------------------------------------------

void Lifecycle::Refresh(Component& c) {
  Object& o = *c.object_;
  // A component being destroyed has had (or is having) its last OnDisable: nothing brings it back.
  if (c.destroyed_ || c.destroy_pending_ || !o.scene_) return;
  if (!o.active_in_hierarchy_) {
    if (c.enabled_state_) {
      c.enabled_state_ = false;
      c.OnDisable();
    }
    return;
  }
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    // Awake may have deactivated, disabled or destroyed it.
    if (c.destroyed_ || !o.active_in_hierarchy_) return;
  }
  bool want = c.enabled_;
  if (want && !c.enabled_state_) {
    c.enabled_state_ = true;
    c.OnEnable();
  } else if (!want && c.enabled_state_) {
    c.enabled_state_ = false;
    c.OnDisable();
  }
}

void Lifecycle::PropagateActive(Object& o, bool parent_active) {
  bool now = parent_active && o.active_self_;
  if (now != o.active_in_hierarchy_) {
    o.active_in_hierarchy_ = now;
    auto comps = o.components_;
    if (!now && Runtime::Exists())
      for (auto& c : comps) Runtime::Current().Routines().StopAllOf(c.get());
    for (auto& c : comps) {
      if (o.destroyed_) return;
      Refresh(*c);
    }
  }
  auto children = o.transform_.children_;
  for (Transform* child : children) {
    if (o.destroyed_) return;
    if (!child->GetObject().destroyed_) PropagateActive(child->GetObject(), o.active_in_hierarchy_);
  }
}

namespace {
void ReleaseComponent(Component& c) {
  if (Runtime::Exists()) {
    Runtime::Current().Routines().StopAllOf(&c);
    Runtime::Current().Delayed().Cancel(&c);
  }
}
}  // namespace

void Lifecycle::DestroyNow(Component& c) {
  if (c.destroyed_ || c.destroy_pending_) return;
  Object& o = *c.object_;
  c.destroy_pending_ = true;
  if (c.enabled_state_) {
    c.enabled_state_ = false;
    c.OnDisable();
  }
  if (c.awoken_) c.OnDestroy();
  ReleaseComponent(c);
  c.destroyed_ = true;
  if (o.scene_) o.scene_->UnregisterComponent(&c);
  for (auto it = o.components_.begin(); it != o.components_.end(); ++it) {
    if (it->get() == &c) {
      std::shared_ptr<Component> keep = *it;
      o.components_.erase(it);
      if (Runtime::Exists()) Runtime::Current().Bury(std::move(keep));
      break;
    }
  }
}

void Lifecycle::DestroyNow(Object& o) {
  if (o.destroyed_ || o.destroy_pending_) return;
  o.destroy_pending_ = true;
  // Children first, so a parent's OnDestroy can still tell its children went away. Children and
  // components added by these very messages go too: the passes go on until none is left (and a
  // pass that only ever adds more is cut short rather than looping for ever).
  constexpr int kMaxPasses = 64;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool any = false;
    auto children = o.transform_.children_;
    for (Transform* child : children) {
      Object& co = child->GetObject();
      // A child moved out from under this object by an earlier message stays.
      if (child->parent_ != &o.transform_ || co.destroyed_ || co.destroy_pending_) continue;
      DestroyNow(co);
      any = true;
    }
    // The children destroyed above did not take themselves out of this list one by one (that
    // would cost the square of their number): they go in one pass.
    std::erase_if(o.transform_.children_, [](Transform* t) { return t->object_->destroyed_; });
    std::vector<std::shared_ptr<Component>> fresh;
    for (auto& c : o.components_)
      if (!c->destroy_pending_ && !c->destroyed_) {
        c->destroy_pending_ = true;
        fresh.push_back(c);
      }
    for (auto& c : fresh)
      if (c->enabled_state_) {
        c->enabled_state_ = false;
        c->OnDisable();
      }
    for (auto& c : fresh)
      if (c->awoken_) c->OnDestroy();
    if (!fresh.empty()) any = true;
    if (!any) break;
  }
  // From here on nothing can join it: it reads as destroyed.
  o.destroyed_ = true;
  auto comps = o.components_;
  for (auto& c : comps) {
    ReleaseComponent(*c);
    c->destroyed_ = true;
    if (o.scene_) o.scene_->UnregisterComponent(c.get());
  }
  o.transform_.DetachFromParent();
  if (o.scene_) {
    std::shared_ptr<Object> keep = o.scene_->TakeObject(&o);
    if (keep && Runtime::Exists()) Runtime::Current().Bury(std::move(keep));
  }
}

std::shared_ptr<Object> Lifecycle::MakeDetached(std::string name) { return Object::MakeShared(std::move(name), nullptr); }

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
    ctx.objects[s] = d.get();
    for (auto& c : s->components_) {
      if (c->destroyed_) continue;
      auto copy = c->Type().Create();
      copy->enabled_ = c->enabled_;
      ctx.components[c.get()] = copy.get();
      AttachDetached(*d, std::move(copy));
    }
    items.push_back({s, d.get()});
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
      Component* dst = ctx.components[c.get()];
      for (const FieldInfo& f : c->Type().Fields()) f.copy(*c, *dst, ctx);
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
  std::shared_ptr<Object> keep = old ? old->TakeObject(&o) : nullptr;
  if (!keep) keep = o.shared_from_this();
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
  PropagateActive(*root, parent ? parent->GetObject().ActiveInHierarchy() : true);
  return root;
}

// ---- copying and destroying --------------------------------------------------------------------

namespace {
Object* InstantiateWith(const Object& original, Transform* parent, CopyContext& ctx) {
  parent = UsableParent(parent, original.Name());
  Scene* scene = parent ? parent->GetObject().GetScene() : Runtime::Current().ActiveScene();
  assert(scene);
  auto tree = Lifecycle::CloneTree(original, ctx);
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
  auto it = ctx.components.find(&component);
  if (it == ctx.components.end() || it->second->IsDestroyed()) return nullptr;
  return it->second;
}

Object* Instantiate(const Object& original, Vector3 position, Quaternion rotation, Transform* parent) {
  parent = UsableParent(parent, original.Name());
  Scene* scene = parent ? parent->GetObject().GetScene() : Runtime::Current().ActiveScene();
  assert(scene);
  auto tree = Lifecycle::CloneTree(original);
  Object* root = tree.front().get();
  if (parent) {
    // World pose requested under a parent: convert to the parent's frame before waking.
    root->GetTransform().SetLocalPosition(parent->InverseTransformPoint(position));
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
  Runtime::Current().DestroyLater(object, Time::TimeSinceStartPrecise() + std::max(0.0f, delay));
}

void Destroy(Component* component) {
  if (!component || component->IsDestroyed()) return;
  Runtime::Current().DestroyLater(component);
}

void DestroyImmediate(Object* object) {
  if (object && !object->IsDestroyed()) Lifecycle::DestroyNow(*object);
}

void DestroyImmediate(Component* component) {
  if (component && !component->IsDestroyed()) Lifecycle::DestroyNow(*component);
}

void DontDestroyOnLoad(Object* object) {
  if (!object || object->IsDestroyed() || object->IsTemplate()) return;
  Object* root = &object->GetTransform().Root()->GetObject();
  if (root != object) {
    Log::Warning("DontDestroyOnLoad only works for root objects; keeping its root instead", object->Name());
  }
  Scene* persistent = Runtime::Current().PersistentScene();
  if (root->GetScene() == persistent) return;
  Lifecycle::MoveToScene(*root, *persistent, true);
}

}  // namespace engine
