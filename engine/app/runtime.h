// The running engine: the clock, the input, the scene manager and the systems of one app, driven
// through the frame in the engine's order. Exactly one exists at a time; App and HeadlessRunner
// make it. Modules beneath the app see it as the Host (engine/core/host.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/app_config.h"
#include "engine/core/host.h"
#include "engine/event/event.h"
#include "engine/input/input.h"
#include "engine/routine/routine.h"
#include "engine/scene/delayed_calls.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/time.h"

namespace engine {

class Scene;

class Runtime : public Host {
 public:
  explicit Runtime(AppConfig config);
  ~Runtime() override;

  static Runtime& Current();
  static bool Exists();

  // One frame of `unscaled_dt` seconds, in the engine's frame order.
  void Frame(float unscaled_dt);
  // Loads a scene now (outside a frame: at start-up and in tests). Asked for from inside a frame
  // (a component's Update), it loads at the end of that frame.
  void LoadSceneNow(const std::string& name);
  void SetApplicationPaused(bool paused) override;

  Clock& GetClock() { return clock_; }
  InputState& GetInput() { return input_; }
  SceneManager& Scenes() { return *scenes_; }
  RoutineScheduler& Routines() { return scenes_->Routines(); }
  DelayedCalls& Delayed() { return scenes_->Delayed(); }
  Scene* ActiveScene() const { return scenes_->Active(); }
  Scene* PersistentScene() const { return scenes_->Persistent(); }
  std::vector<Scene*> LoadedScenes() const { return scenes_->Loaded(); }

  void RequestSceneLoad(std::string name) { scenes_->RequestLoad(std::move(name)); }
  Event<const std::string&>& SceneLoadedEvent() { return scenes_->SceneLoadedEvent(); }

 private:
  void EndOfFrame();
  void UnloadScene(Scene& scene);  // the systems hear of it first

  Clock clock_;
  InputState input_;
  std::unique_ptr<SceneManager> scenes_;
  double fixed_accumulator_ = 0;
  bool in_frame_ = false;  // from the start of Frame until its scene load
};

}  // namespace engine
