// Scene objects: a name, a tag, an active flag, a transform and components.
//
//   Object* hero = Object::Create("Hero");             // in the active scene
//   auto* move = hero->AddComponent<HeroMove>();       // Awake and OnEnable run now
//   hero->SetActive(false);                            // OnDisable, routines stop
//   Object* copy = Instantiate(*hero);                 // copies the registered fields
//   Destroy(hero);                                     // at the end of the frame
//   DontDestroyOnLoad(manager);                        // kept across scene loads
//
// Scenes own their objects and objects own their components; hold a Ref<> across frames.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"

namespace engine {

class Scene;
class TypeInfo;

class Object : public std::enable_shared_from_this<Object> {
 public:
  // A new active object at the origin, at the end of the active scene's roots, or under `parent`.
  static Object* Create(std::string name = "Object", Transform* parent = nullptr);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool ActiveSelf() const { return active_self_; }
  bool ActiveInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Scene* GetScene() const { return scene_; }
  bool IsDestroyed() const { return destroyed_; }
  // Part of a template's storage: never updated, its components never awoken.
  bool IsTemplate() const { return scene_ == nullptr; }

  template <class T>
  T* AddComponent();
  Component* AddComponent(const TypeInfo& type);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

  // Calls the method registered under `name` on every component of this object that has it.
  // Returns how many were called.
  int SendMessage(std::string_view name);

  // Objects in the loaded scenes (the persistent one included).
  static Object* Find(std::string_view name);           // first active object with this name
  static Object* FindWithTag(std::string_view tag);     // first active object with this tag
  static std::vector<Object*> FindObjectsWithTag(std::string_view tag);

 private:
  friend class Scene;
  friend class Lifecycle;
  friend class Transform;
  friend class TemplateBuilder;
  Object(std::string name, Scene* scene);
  static std::shared_ptr<Object> MakeShared(std::string name, Scene* scene);
  Component* Attach(std::shared_ptr<Component> component);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroyed_ = false;
  bool destroy_pending_ = false;
  Scene* scene_ = nullptr;
  size_t scene_slot_ = size_t(-1);  // index in the scene's list of objects
  size_t root_slot_ = size_t(-1);   // index among the scene's roots, when it is one
  Transform transform_;
  std::vector<std::shared_ptr<Component>> components_;
};

// Copies an object and its children with every registered field; references that point inside the
// copied tree are pointed at the copies. The copy goes under `parent` (keeping its local pose) or,
// without one, into the active scene at the original's world pose.
Object* Instantiate(const Object& original, Transform* parent = nullptr);
Object* Instantiate(const Object& original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr)
  requires std::is_base_of_v<Component, T>;

// Destroyed at the end of the frame (after `delay` seconds of scaled time when given).
void Destroy(Object* object, float delay = 0);
void Destroy(Component* component);
// Destroyed now: callbacks run at once; memory is released at the end of the frame.
void DestroyImmediate(Object* object);
void DestroyImmediate(Component* component);
// Moves a root object (with its children) into the scene that outlives scene loads.
void DontDestroyOnLoad(Object* object);

template <class T>
T* FindObjectOfType(bool include_inactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool include_inactive = false);

// ---- implementation of the templates -------------------------------------------------------

template <class T>
T* Object::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
  return static_cast<T*>(Attach(std::make_shared<T>()));
}

template <class T>
T* Object::GetComponent() const {
  for (const auto& c : components_)
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* Object::GetComponentInChildren(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_ && !IsTemplate()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.Children())
    if (T* t = child->GetObject().GetComponentInChildren<T>(include_inactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren(bool include_inactive) const {
  std::vector<T*> out;
  if (!include_inactive && !active_in_hierarchy_ && !IsTemplate()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_.Children())
    for (T* t : child->GetObject().GetComponentsInChildren<T>(include_inactive)) out.push_back(t);
  return out;
}

template <class T>
T* Object::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->Parent())
    if (T* c = t->GetObject().GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool include_inactive) const { return object_->GetComponentInChildren<T>(include_inactive); }
template <class T>
T* Component::GetComponentInParent() const { return object_->GetComponentInParent<T>(); }

// Copies the component's object (as Instantiate of the object does) and returns the copy of the
// component; null when the copy's own messages destroyed it.
Component* InstantiateComponent(const Component& component, Transform* parent);

template <class T>
T* Instantiate(const T& component, Transform* parent)
  requires std::is_base_of_v<Component, T>
{
  return static_cast<T*>(InstantiateComponent(component, parent));
}

std::vector<Object*> AllLiveObjects(bool include_inactive);

template <class T>
T* FindObjectOfType(bool include_inactive) {
  for (Object* o : AllLiveObjects(include_inactive))
    if (T* t = o->GetComponent<T>())
      return t;
  return nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool include_inactive) {
  std::vector<T*> out;
  for (Object* o : AllLiveObjects(include_inactive))
    for (T* t : o->GetComponents<T>())
      out.push_back(t);
  return out;
}

}  // namespace engine
