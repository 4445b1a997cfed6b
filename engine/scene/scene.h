// Scenes: named sets of objects, built by code, loaded one at a time (see scene_manager.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene_manager.h"

namespace engine {

class Object;
class Component;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  std::vector<Object*> RootObjects() const;  // in sibling order
  size_t ObjectCount() const { return live_objects_; }
  bool IsPersistent() const { return persistent_; }

 private:
  friend class Object;
  friend class Transform;
  friend class Lifecycle;
  friend class SceneManager;
  friend void DontDestroyOnLoad(Object*);
  friend std::vector<Object*> AllLiveObjects(bool);

  // Objects, roots and components know their slot in these lists, so that taking one out costs
  // the same in a scene of ten objects as in one of ten thousand: the slot is emptied, and the
  // gaps are closed at the end of the frame (the frame loop may be walking the lists).
  void AddObject(std::shared_ptr<Object> object, bool as_root);
  std::shared_ptr<Object> TakeObject(Object* object);
  void AddRoot(Object* object);  // last among the roots, unless it is one already
  void RemoveRoot(Object* object);
  void MoveRoot(Object* object, int index);
  int RootIndex(const Object* object) const;  // -1 when it is not a root of this scene
  const std::vector<Object*>& Roots() const;  // in sibling order, without gaps
  void RegisterComponent(Component* c);
  void UnregisterComponent(Component* c);
  // Closes the gaps left since the last call; a scene without any costs a test (every frame).
  void Compact() {
    if (components_dirty_ || objects_dirty_ || roots_dirty_) CompactLists();
  }
  void CompactLists();
  void CompactRoots() const;
  // Empties the scene, handing its remaining objects to `into` (released without messages).
  void ReleaseAll(std::vector<std::shared_ptr<Object>>& into);

  std::string name_;
  bool persistent_ = false;
  std::vector<std::shared_ptr<Object>> objects_;  // every object, roots and children; null where taken out
  size_t live_objects_ = 0;
  bool objects_dirty_ = false;
  mutable std::vector<Object*> roots_;            // in sibling order; null where taken out
  mutable bool roots_dirty_ = false;
  std::vector<Component*> components_;            // in creation order; null where destroyed
  bool components_dirty_ = false;
};

}  // namespace engine
