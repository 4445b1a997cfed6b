// The running engine: the clock, scenes, routines, delayed calls, input and systems of one app.
// Exactly one exists at a time; App and HeadlessRunner make it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/app/app_config.h"
#include "engine/app/system.h"
#include "engine/event/event.h"
#include "engine/input/input.h"
#include "engine/routine/routine.h"
#include "engine/time/delayed_calls.h"
#include "engine/time/time.h"

namespace engine {

class Scene;
class Object;
class Component;

class Runtime {
 public:
  explicit Runtime(AppConfig config);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  static bool Exists();

  // One frame of `unscaled_dt` seconds, in the engine's frame order.
  void Frame(float unscaled_dt);
  // Loads a scene now (outside a frame: at start-up and in tests). Asked for from inside a frame
  // (a component's Update), it loads at the end of that frame.
  void LoadSceneNow(const std::string& name);
  void RequestQuit(int exit_code = 0) {
    quit_requested_ = true;
    exit_code_ = exit_code;
  }
  bool QuitRequested() const { return quit_requested_; }
  int ExitCode() const { return exit_code_; }
  void SetApplicationPaused(bool paused);
  bool ApplicationPaused() const { return paused_; }

  const AppConfig& Config() const { return config_; }
  Clock& GetClock() { return clock_; }
  RoutineScheduler& Routines() { return routines_; }
  DelayedCalls& Delayed() { return delayed_; }
  InputState& GetInput() { return input_; }
  Scene* ActiveScene() const { return active_.get(); }
  Scene* PersistentScene() const { return persistent_.get(); }
  std::vector<Scene*> LoadedScenes() const;

  template <class T>
  T* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<System>>& Systems() const { return systems_; }

  void RequestSceneLoad(std::string name) { pending_scene_ = std::move(name); }

  // Destruction bookkeeping: objects destroyed now are kept until the end of the frame so that
  // code still running on them stays valid.
  void Bury(std::shared_ptr<Object> object);
  void Bury(std::shared_ptr<Component> component);
  void DestroyLater(Object* object, double at);
  void DestroyLater(Component* component);

  Event<const std::string&>& SceneLoadedEvent() { return scene_loaded_; }

 private:
  void UpdateComponents(int phase);
  void EndOfFrame();
  void UnloadScene(Scene& scene);

  AppConfig config_;
  Clock clock_;
  RoutineScheduler routines_;
  DelayedCalls delayed_;
  InputState input_;
  std::unique_ptr<Scene> active_, persistent_;
  std::vector<std::unique_ptr<System>> systems_;
  std::vector<std::shared_ptr<Object>> buried_objects_;
  std::vector<std::shared_ptr<Component>> buried_components_;
  struct Doomed {
    std::weak_ptr<Object> object{};
    std::weak_ptr<Component> component{};
    double at = 0;
  };
  std::vector<Doomed> doomed_;
  std::string pending_scene_;
  double fixed_accumulator_ = 0;
  bool quit_requested_ = false;
  int exit_code_ = 0;
  bool paused_ = false;
  bool in_frame_ = false;  // from the start of Frame until its scene load
  Event<const std::string&> scene_loaded_;
};

}  // namespace engine
