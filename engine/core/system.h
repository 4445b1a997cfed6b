// Engine systems: the modules that take part in every frame (physics, tweens, animation, the
// interface, rendering, audio, the window). Each registers itself once:
//
//   class TweenSystem : public engine::System { void OnUpdate(float dt) override; ... };
//   BRANNOC_REGISTER_SYSTEM(TweenSystem, 100);   // in its .cpp; lower orders run first
//
// The runtime makes one of each when it starts and calls them at their places in the frame:
//   1. OnPlatformEvents   window and input events            (then time advances)
//   2. OnFixedStep        after the components' FixedUpdate, once per physics step
//   3. OnInput            input reaches the interface, topmost element first
//   4. OnUpdate           after Update, routines and delayed calls (tweens, animation)
//   5. OnLateUpdate       after the components' LateUpdate
//   6. OnRender           3D pass, post-processing, canvases, present
//   7. OnEndOfFrame       after deferred destruction, before a requested scene load
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene;  // OnSceneUnloading and OnSceneLoaded name the scene; the core never looks inside it

class System {
 public:
  virtual ~System() = default;
  virtual void OnStart() {}
  virtual void OnPlatformEvents() {}
  virtual void OnFixedStep(float step) {}
  virtual void OnInput() {}
  virtual void OnUpdate(float delta_time) {}
  virtual void OnLateUpdate() {}
  virtual void OnRender() {}
  virtual void OnEndOfFrame() {}
  virtual void OnSceneUnloading(Scene& scene) {}
  virtual void OnSceneLoaded(Scene& scene) {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnShutdown() {}
};

struct SystemFactory {
  std::string Name{};
  int Order = 0;
  std::function<std::unique_ptr<System>()> Make;
};

class SystemRegistry {
 public:
  static bool Add(std::string name, int order, std::function<std::unique_ptr<System>()> make);
  static std::vector<SystemFactory> All();  // sorted by order, then name
};

}  // namespace engine

#define BRANNOC_REGISTER_SYSTEM(T, ORDER)                                              \
  [[maybe_unused]] static const bool brannoc_system_registered_##T =                   \
      ::engine::SystemRegistry::Add(#T, ORDER, [] { return std::unique_ptr<::engine::System>(new T()); })
