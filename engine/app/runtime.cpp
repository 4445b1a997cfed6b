#include "engine/app/runtime.h"

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;
// More steps than this in one frame means the game cannot keep up: the rest is dropped rather
// than letting each frame take longer than the last.
constexpr int kMaxFixedStepsPerFrame = 50;
}  // namespace

Runtime::Runtime(AppConfig config) : Host(std::move(config)) {
  assert(!g_current && "only one runtime at a time");
  g_current = this;
  Time::SetCurrent(&clock_);
  Input::SetState(&input_);
  if (config_.seed) Random::InitState(*config_.seed);
  Screen::SetSize(config_.width, config_.height);
  scenes_ = std::make_unique<SceneManager>();
  for (const SystemFactory& f : SystemRegistry::All()) systems_.push_back(f.make());
  for (auto& s : systems_) s->OnStart();
}

Runtime::~Runtime() {
  if (Scene* active = scenes_->Active()) UnloadScene(*active);
  UnloadScene(*scenes_->Persistent());
  // The persistent objects' OnDestroy may have made objects (in the active scene) or kept some
  // (in the persistent one): those are unloaded too, so that every object that woke gets its
  // OnDisable and OnDestroy before the systems shut down.
  for (int pass = 0; pass < 8; ++pass) {
    bool any = false;
    for (Scene* scene : {scenes_->Active(), scenes_->Persistent()}) {
      if (!scene || scene->ObjectCount() == 0) continue;
      UnloadScene(*scene);
      any = true;
    }
    if (!any) break;
  }
  scenes_->Routines().StopAll();
  scenes_->Delayed().Clear();
  for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) (*it)->OnShutdown();
  scenes_.reset();
  while (!systems_.empty()) systems_.pop_back();  // last made, first gone
  Input::SetState(nullptr);
  Time::SetCurrent(nullptr);
  g_current = nullptr;
}

Runtime& Runtime::Current() {
  assert(g_current && "no engine runtime: create an App or a HeadlessRunner first");
  return *g_current;
}

bool Runtime::Exists() { return g_current != nullptr; }

void Runtime::Frame(float unscaled_dt) {
  in_frame_ = true;
  // 1. Platform events, then the input they brought.
  for (auto& s : systems_) s->OnPlatformEvents();
  input_.BeginFrame();

  // 2. Time.
  Clock& c = clock_;
  ++c.frame_count;
  float dt = std::clamp(unscaled_dt, 0.0f, c.maximum_delta_time);
  c.unscaled_delta_time = dt;
  c.delta_time = dt * c.time_scale;
  c.unscaled_time += dt;
  c.time += double(c.delta_time);

  // 3. Physics steps while the scaled time allows; the step may change between steps.
  fixed_accumulator_ += double(c.delta_time);
  int steps = 0;
  while (fixed_accumulator_ + 1e-9 >= double(c.fixed_delta_time)) {
    if (steps == kMaxFixedStepsPerFrame) {
      fixed_accumulator_ = 0;
      break;
    }
    float step = c.fixed_delta_time;
    c.in_fixed_step = true;
    c.fixed_time += step;
    scenes_->FixedUpdate();
    for (auto& s : systems_) s->OnFixedStep(step);
    c.in_fixed_step = false;
    fixed_accumulator_ -= double(step);
    ++steps;
  }

  // 4. Input reaches the interface.
  for (auto& s : systems_) s->OnInput();

  // 5. Start and Update, then routines, delayed calls and the systems that animate.
  scenes_->Update();
  scenes_->Routines().Tick(c.frame_count, c.time, c.unscaled_time);
  scenes_->Delayed().Tick(c.time);
  for (auto& s : systems_) s->OnUpdate(c.delta_time);

  // 6. LateUpdate.
  scenes_->LateUpdate();
  for (auto& s : systems_) s->OnLateUpdate();

  // 7. Render.
  for (auto& s : systems_) s->OnRender();

  // 8. End of frame.
  EndOfFrame();
}

void Runtime::EndOfFrame() {
  scenes_->EndOfFrame(clock_.time);
  for (auto& s : systems_) s->OnEndOfFrame();
  in_frame_ = false;
  if (scenes_->LoadRequested()) LoadSceneNow(scenes_->TakeRequestedLoad());
}

void Runtime::UnloadScene(Scene& scene) {
  for (auto& s : systems_) s->OnSceneUnloading(scene);
  scenes_->Unload(scene);
}

void Runtime::LoadSceneNow(const std::string& name) {
  const SceneManager::Builder* build = SceneManager::FindBuilder(name);
  if (!build) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return;
  }
  if (in_frame_) {
    // The frame is walking the scene's lists: replacing the scene now would pull them from under
    // it. The load waits for the end of the frame, as SceneManager::LoadScene does.
    RequestSceneLoad(name);
    return;
  }
  if (Scene* active = scenes_->Active()) UnloadScene(*active);
  scenes_->ReplaceActive(name);
  clock_.scene_load_time = clock_.time;
  (*build)();
  for (auto& s : systems_) s->OnSceneLoaded(*scenes_->Active());
  scenes_->SceneLoadedEvent().Invoke(name);
}

void Runtime::SetApplicationPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  for (auto& s : systems_) s->OnApplicationPause(paused);
  scenes_->SendApplicationPause(paused);
}

}  // namespace engine
