// Scenes: named sets of objects, built by code, loaded one at a time.
//
//   SceneManager::Register("Main", [] { BuildMainScene(); });   // the builder creates objects
//   SceneManager::LoadScene("Main");                            // at the end of this frame
//
// Loading a scene destroys every object of the active scene (OnDisable and OnDestroy run) except
// those moved into the persistent scene with DontDestroyOnLoad, then runs the new scene's builder
// with the new scene active. Time since the scene loaded restarts at zero.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event/event.h"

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
  std::vector<Object*> RootObjects() const { return roots_; }
  size_t ObjectCount() const { return objects_.size(); }
  bool IsPersistent() const { return persistent_; }

 private:
  friend class Object;
  friend class Transform;
  friend class Lifecycle;
  friend class SceneManager;
  friend class Runtime;
  friend void DontDestroyOnLoad(Object*);
  friend std::vector<Object*> AllLiveObjects(bool);

  void AddObject(std::shared_ptr<Object> object, bool as_root);
  std::shared_ptr<Object> TakeObject(Object* object);
  void RegisterComponent(Component* c);
  void UnregisterComponent(Component* c);
  void CompactComponents();

  std::string name_;
  bool persistent_ = false;
  std::vector<std::shared_ptr<Object>> objects_;  // every object, roots and children
  std::vector<Object*> roots_;                    // in sibling order
  std::vector<Component*> components_;            // in creation order; null where destroyed
  bool components_dirty_ = false;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;
  static void Register(std::string name, Builder build);
  static bool IsRegistered(std::string_view name);
  // Loads the scene at the end of the current frame. An unknown name is logged and ignored.
  static void LoadScene(std::string name);
  static Scene* ActiveScene();
  static Scene* PersistentScene();
  static std::string ActiveSceneName();
  // Raised after a scene's builder has run, with the scene's name.
  static Event<const std::string&>& SceneLoaded();
};

}  // namespace engine
