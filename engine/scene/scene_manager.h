// Scenes by name, and the manager that runs the loaded ones.
//
//   SceneManager::Register("Main", [] { BuildMainScene(); });   // the builder creates objects
//   SceneManager::LoadScene("Main");                            // at the end of this frame
//
// Loading a scene destroys every object of the active scene (OnDisable and OnDestroy run) except
// those moved into the persistent scene with DontDestroyOnLoad, then runs the new scene's builder
// with the new scene active. Time since the scene loaded restarts at zero.
//
// The running manager (one at a time; the runtime in engine/app makes it and drives it through
// the frame) owns the active and the persistent scene, the components' routines and delayed
// calls, and what is destroyed at the end of the frame. When each component message is sent is
// decided in engine/scene/lifecycle.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/delayed_calls.h"

namespace engine {

class Scene;
class Object;
class Component;

class SceneManager {
 public:
  // ---- for the game: scene builders and the running manager's scenes --------------------------
  using Builder = std::function<void()>;
  static void Register(std::string name, Builder build);
  static bool IsRegistered(std::string_view name);
  // The builder registered under `name`; null when there is none.
  static const Builder* FindBuilder(std::string_view name);
  // Loads the scene at the end of the current frame. An unknown name is logged and ignored.
  static void LoadScene(std::string name);
  static Scene* ActiveScene();
  static Scene* PersistentScene();
  static std::string ActiveSceneName();
  // Raised after a scene's builder has run, with the scene's name.
  static Event<const std::string&>& SceneLoaded();

  // ---- for the runtime ---------------------------------------------------------------------------
  // Makes the persistent scene and an empty active one ("Untitled"), and becomes the current
  // manager.
  SceneManager();
  // Releases what is left without messages (the runtime unloads the scenes first).
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  static SceneManager& Current();
  static bool Exists();

  Scene* Active() const { return active_.get(); }
  Scene* Persistent() const { return persistent_.get(); }
  std::vector<Scene*> Loaded() const;  // the persistent scene first
  RoutineScheduler& Routines() { return routines_; }
  DelayedCalls& Delayed() { return delayed_; }

  // The components' messages of a frame, persistent scene first.
  void FixedUpdate();
  void Update();  // Start first for the components that have not started
  void LateUpdate();
  void SendApplicationPause(bool paused);

  // Destruction at the end of the frame: objects destroyed now are kept (buried) until then so
  // that code still running on them stays valid; Destroy asks for a destruction at a time.
  void Bury(std::shared_ptr<Object> object);
  void Bury(std::shared_ptr<Component> component);
  void DestroyLater(Object* object, double at);
  void DestroyLater(Component* component, double at);
  // Destroys what is due at `now` (scaled time), releases what was buried and closes the gaps in
  // the scenes' lists.
  void EndOfFrame(double now);

  // A load asked for during the frame, and taking it (empty when none).
  void RequestLoad(std::string name) { pending_scene_ = std::move(name); }
  bool LoadRequested() const { return !pending_scene_.empty(); }
  std::string TakeRequestedLoad() { return std::exchange(pending_scene_, std::string()); }
  // Destroys every object of `scene`, with their messages.
  void Unload(Scene& scene);
  // Replaces the active scene (unloaded before) with a new empty one named `name`.
  Scene& ReplaceActive(std::string name);
  Event<const std::string&>& SceneLoadedEvent() { return scene_loaded_; }

 private:
  RoutineScheduler routines_;
  DelayedCalls delayed_;
  std::unique_ptr<Scene> active_, persistent_;
  std::vector<std::shared_ptr<Object>> buried_objects_;
  std::vector<std::shared_ptr<Component>> buried_components_;
  struct Doomed {
    std::weak_ptr<engine::Object> Object;
    std::weak_ptr<engine::Component> Component;
    double At;
  };
  std::vector<Doomed> doomed_;
  std::string pending_scene_;
  Event<const std::string&> scene_loaded_;

  void DestroyDue(double now);  // of EndOfFrame: the destructions due at `now`
};

}  // namespace engine
