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
  if (config_.Seed) Random::InitState(*config_.Seed);
  Screen::SetSize(config_.Width, config_.Height);
  scenes_ = std::make_unique<SceneManager>();
  for (const SystemFactory& f : SystemRegistry::All()) systems_.push_back(f.Make());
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
  ++c.FrameCount;
  float dt = std::clamp(unscaled_dt, 0.0f, c.MaximumDeltaTime);
  c.UnscaledDeltaTime = dt;
  c.DeltaTime = dt * c.TimeScale;
  c.UnscaledTime += dt;
  c.Time += double(c.DeltaTime);

  // 3. Physics steps while the scaled time allows; the step may change between steps.
  fixed_accumulator_ += double(c.DeltaTime);
  int steps = 0;
  while (fixed_accumulator_ + 1e-9 >= double(c.FixedDeltaTime)) {
    if (steps == kMaxFixedStepsPerFrame) {
      fixed_accumulator_ = 0;
      break;
    }
    float step = c.FixedDeltaTime;
    c.InFixedStep = true;
    c.FixedTime += step;
    scenes_->FixedUpdate();
    for (auto& s : systems_) s->OnFixedStep(step);
    c.InFixedStep = false;
    fixed_accumulator_ -= double(step);
    ++steps;
  }

  // 4. Input reaches the interface.
  for (auto& s : systems_) s->OnInput();

  // 5. Start and Update, then routines, delayed calls and the systems that animate.
  scenes_->Update();
  scenes_->Routines().Tick(c.FrameCount, c.Time, c.UnscaledTime);
  scenes_->Delayed().Tick(c.Time);
  for (auto& s : systems_) s->OnUpdate(c.DeltaTime);

  // 6. LateUpdate.
  scenes_->LateUpdate();
  for (auto& s : systems_) s->OnLateUpdate();

  // 7. Render.
  for (auto& s : systems_) s->OnRender();

  // 8. End of frame.
  EndOfFrame();
}

void Runtime::EndOfFrame() {
  scenes_->EndOfFrame(clock_.Time);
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
  clock_.SceneLoadTime = clock_.Time;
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
