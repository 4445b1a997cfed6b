#include "engine/app/runtime.h"

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

const SceneManager::Builder* FindSceneBuilder(std::string_view name);

namespace {
Runtime* g_current = nullptr;
// More steps than this in one frame means the game cannot keep up: the rest is dropped rather
// than letting each frame take longer than the last.
constexpr int kMaxFixedStepsPerFrame = 50;
enum Phase { FIXED, UPDATE, LATE };
}  // namespace

Runtime::Runtime(AppConfig config) : config_(std::move(config)) {
  assert(!g_current && "only one runtime at a time");
  g_current = this;
  if (config_.seed) Random::InitState(*config_.seed);
  Screen::SetSize(config_.width, config_.height);
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  persistent_->persistent_ = true;
  active_ = std::make_unique<Scene>("Untitled");
  for (const SystemFactory& f : SystemRegistry::All()) systems_.push_back(f.make());
  for (auto& s : systems_) s->OnStart();
}

Runtime::~Runtime() {
  if (active_) {
    for (auto& s : systems_) s->OnSceneUnloading(*active_);
    UnloadScene(*active_);
  }
  for (auto& s : systems_) s->OnSceneUnloading(*persistent_);
  UnloadScene(*persistent_);
  // The persistent objects' OnDestroy may have made objects (in the active scene) or kept some
  // (in the persistent one): those are unloaded too, so that every object that woke gets its
  // OnDisable and OnDestroy before the systems shut down.
  for (int pass = 0; pass < 8; ++pass) {
    bool any = false;
    for (Scene* scene : {active_.get(), persistent_.get()}) {
      if (!scene || scene->ObjectCount() == 0) continue;
      for (auto& s : systems_) s->OnSceneUnloading(*scene);
      UnloadScene(*scene);
      any = true;
    }
    if (!any) break;
  }
  routines_.StopAll();
  delayed_.Clear();
  for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) (*it)->OnShutdown();
  buried_components_.clear();
  buried_objects_.clear();
  active_.reset();
  persistent_.reset();
  while (!systems_.empty()) systems_.pop_back();  // last made, first gone
  g_current = nullptr;
}

Runtime& Runtime::Current() {
  assert(g_current && "no engine runtime: create an App or a HeadlessRunner first");
  return *g_current;
}

bool Runtime::Exists() { return g_current != nullptr; }

std::vector<Scene*> Runtime::LoadedScenes() const {
  std::vector<Scene*> out;
  if (persistent_) out.push_back(persistent_.get());
  if (active_) out.push_back(active_.get());
  return out;
}

void Runtime::UpdateComponents(int phase) {
  for (Scene* scene : {persistent_.get(), active_.get()}) {
    if (!scene) continue;
    auto& comps = scene->components_;
    if (phase == UPDATE) {
      // Start for everything that has not started, including components made by another's Start.
      for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i];
        if (c && c->enabled_state_ && !c->started_) {
          c->started_ = true;
          c->Start();
        }
      }
    }
    const size_t n = comps.size();
    for (size_t i = 0; i < n && i < comps.size(); ++i) {
      Component* c = comps[i];
      if (!c || !c->enabled_state_ || !c->started_) continue;
      const TypeInfo& t = c->Type();
      switch (phase) {
        case FIXED: if (t.has_fixed_update) c->FixedUpdate(); break;
        case UPDATE: if (t.has_update) c->Update(); break;
        case LATE: if (t.has_late_update) c->LateUpdate(); break;
      }
    }
  }
}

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
    UpdateComponents(FIXED);
    for (auto& s : systems_) s->OnFixedStep(step);
    c.in_fixed_step = false;
    fixed_accumulator_ -= double(step);
    ++steps;
  }

  // 4. Input reaches the interface.
  for (auto& s : systems_) s->OnInput();

  // 5. Update, then routines, delayed calls and the systems that animate.
  UpdateComponents(UPDATE);
  routines_.Tick(c.frame_count, c.time, c.unscaled_time);
  delayed_.Tick(c.time);
  for (auto& s : systems_) s->OnUpdate(c.delta_time);

  // 6. LateUpdate.
  UpdateComponents(LATE);
  for (auto& s : systems_) s->OnLateUpdate();

  // 7. Render.
  for (auto& s : systems_) s->OnRender();

  // 8. End of frame.
  EndOfFrame();
}

void Runtime::EndOfFrame() {
  double now = clock_.time;
  // Destruction may ask for more destruction: loop until nothing due is left.
  for (int guard = 0; guard < 16 && !doomed_.empty(); ++guard) {
    std::vector<Doomed> due, keep;
    for (auto& d : doomed_) (d.at <= now ? due : keep).push_back(d);
    doomed_ = std::move(keep);
    if (due.empty()) break;
    for (auto& d : due) {
      if (auto o = d.object.lock()) Lifecycle::DestroyNow(*o);
      else if (auto comp = d.component.lock()) Lifecycle::DestroyNow(*comp);
    }
  }
  buried_components_.clear();
  buried_objects_.clear();
  for (Scene* s : {persistent_.get(), active_.get()})
    if (s) s->Compact();
  for (auto& s : systems_) s->OnEndOfFrame();
  in_frame_ = false;
  if (!pending_scene_.empty()) {
    std::string name = std::move(pending_scene_);
    pending_scene_.clear();
    LoadSceneNow(name);
  }
}

void Runtime::UnloadScene(Scene& scene) {
  // Objects made by the messages of this unload (an effect spawned in OnDestroy) go with the scene;
  // objects moved out of it meanwhile (DontDestroyOnLoad) stay where they went. A few passes, then
  // whatever a message keeps making is released without messages.
  for (int pass = 0; pass < 8 && scene.ObjectCount() > 0; ++pass) {
    std::vector<Object*> roots = scene.Roots();
    for (Object* o : roots)
      if (!o->IsDestroyed() && o->GetScene() == &scene) Lifecycle::DestroyNow(*o);
    std::vector<Object*> rest;
    for (auto& o : scene.objects_)
      if (o) rest.push_back(o.get());
    for (Object* o : rest)
      if (!o->IsDestroyed() && o->GetScene() == &scene) Lifecycle::DestroyNow(*o);
  }
  scene.ReleaseAll(buried_objects_);
}

void Runtime::LoadSceneNow(const std::string& name) {
  const SceneManager::Builder* build = FindSceneBuilder(name);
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
  if (active_) {
    for (auto& s : systems_) s->OnSceneUnloading(*active_);
    UnloadScene(*active_);
  }
  doomed_.erase(std::remove_if(doomed_.begin(), doomed_.end(),
                               [](const Doomed& d) { return d.object.expired() && d.component.expired(); }),
                doomed_.end());
  buried_components_.clear();
  buried_objects_.clear();
  active_ = std::make_unique<Scene>(name);
  clock_.scene_load_time = clock_.time;
  (*build)();
  for (auto& s : systems_) s->OnSceneLoaded(*active_);
  scene_loaded_.Invoke(name);
}

void Runtime::SetApplicationPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  for (auto& s : systems_) s->OnApplicationPause(paused);
  for (Object* o : AllLiveObjects(true)) {
    auto comps = o->Components();
    for (auto& c : comps)
      if (!c->IsDestroyed()) c->OnApplicationPause(paused);
  }
}

void Runtime::Bury(std::shared_ptr<Object> object) { buried_objects_.push_back(std::move(object)); }
void Runtime::Bury(std::shared_ptr<Component> component) { buried_components_.push_back(std::move(component)); }

void Runtime::DestroyLater(Object* object, double at) { doomed_.push_back({object->weak_from_this(), {}, at}); }
void Runtime::DestroyLater(Component* component) { doomed_.push_back({{}, component->weak_from_this(), clock_.time}); }

}  // namespace engine
