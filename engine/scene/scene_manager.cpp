/*
 * Keeps the registry of scene builders and holds the two loaded scenes, the active and the
 * persistent one. The static calls go to the single manager in g_current, which the constructor
 * sets and the destructor clears. Destruction uses two kinds of waiting list: doomed_ holds weak
 * references until their time comes, the buried lists hold strong ones until EndOfFrame or
 * ReplaceActive releases them. On a scene change, Unload must empty the old scene before
 * ReplaceActive drops it.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "engine/core/log.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

// ---- builders and the game's side ----------------------------------------------------------------

namespace {
// Built on first use, so Register works even from static initializers in other files. std::less<>
// lets a string_view be looked up without making a string.
std::map<std::string, SceneManager::Builder, std::less<>>& Builders() {
  static std::map<std::string, SceneManager::Builder, std::less<>> builders;
  return builders;
}

SceneManager* g_current = nullptr;
}  // namespace

void SceneManager::Register(std::string name, Builder build) { Builders()[std::move(name)] = std::move(build); }

bool SceneManager::IsRegistered(std::string_view name) { return Builders().find(name) != Builders().end(); }

const SceneManager::Builder* SceneManager::FindBuilder(std::string_view name) {
  auto it = Builders().find(name);
  return it == Builders().end() ? nullptr : &it->second;
}

// The map is ordered by name, so registering "Main" and then "Intro" gives "Intro" here.
std::string FirstRegisteredScene() { return Builders().empty() ? std::string() : Builders().begin()->first; }

// There is one slot for a pending load: a second call in the same frame replaces the first, while
// an unknown name leaves it untouched.
void SceneManager::LoadScene(std::string name) {
  if (!IsRegistered(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return;
  }
  Current().RequestLoad(std::move(name));
}

Scene* SceneManager::ActiveScene() { return Current().Active(); }
Scene* SceneManager::PersistentScene() { return Current().Persistent(); }
std::string SceneManager::ActiveSceneName() {
  Scene* s = Current().Active();
  return s ? s->Name() : std::string();
}
Event<const std::string&>& SceneManager::SceneLoaded() { return Current().SceneLoadedEvent(); }

// ---- the running manager ----------------------------------------------------------------------

SceneManager::SceneManager() {
  assert(!g_current && "only one scene manager at a time");
  g_current = this;
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  persistent_->persistent_ = true;
  active_ = std::make_unique<Scene>("Untitled");
}

SceneManager::~SceneManager() {
  buried_components_.clear();
  buried_objects_.clear();
  active_.reset();
  persistent_.reset();
  // Cleared last, so that whatever the releases above run can still reach Current().
  g_current = nullptr;
}

SceneManager& SceneManager::Current() {
  assert(g_current && "no engine runtime: create an App or a HeadlessRunner first");
  return *g_current;
}

bool SceneManager::Exists() { return g_current != nullptr; }

std::vector<Scene*> SceneManager::Loaded() const {
  std::vector<Scene*> out;
  if (persistent_) out.push_back(persistent_.get());
  if (active_) out.push_back(active_.get());
  return out;
}

void SceneManager::SendApplicationPause(bool paused) {
  for (Object* o : AllLiveObjects(true)) {
    // A copy, so that a handler adding or removing components does not disturb the loop.
    auto comps = o->Components();
    for (auto& c : comps)
      if (!c->IsDestroyed()) c->OnApplicationPause(paused);
  }
}

void SceneManager::Bury(std::shared_ptr<Object> object) { buried_objects_.push_back(std::move(object)); }
void SceneManager::Bury(std::shared_ptr<Component> component) { buried_components_.push_back(std::move(component)); }

// Only one of the two weak references is filled, and it keeps nothing alive: if the target is gone
// by then, the entry lapses.
void SceneManager::DestroyLater(Object* object, double at) { doomed_.push_back({object->weak_from_this(), {}, at}); }
void SceneManager::DestroyLater(Component* component, double at) { doomed_.push_back({{}, component->weak_from_this(), at}); }

void SceneManager::EndOfFrame(double now) {
  if (!doomed_.empty()) DestroyDue(now);
  buried_components_.clear();
  buried_objects_.clear();
  if (persistent_) persistent_->Compact();
  if (active_) active_->Compact();
}

void SceneManager::DestroyDue(double now) {
  // Destruction may ask for more destruction: loop until nothing due is left.
  for (int guard = 0; guard < 16 && !doomed_.empty(); ++guard) {
    std::vector<Doomed> due, keep;
    for (auto& d : doomed_) (d.At <= now ? due : keep).push_back(d);
    // Put back before anything is destroyed, because the messages may call DestroyLater, which
    // appends to doomed_ for the next pass. What is still due after 16 passes waits for the next
    // frame.
    doomed_ = std::move(keep);
    if (due.empty()) break;
    for (auto& d : due) {
      if (auto o = d.Object.lock()) Lifecycle::DestroyNow(*o);
      else if (auto comp = d.Component.lock()) Lifecycle::DestroyNow(*comp);
    }
  }
}

void SceneManager::Unload(Scene& scene) {
  // Objects made by the messages of this unload (an effect spawned in OnDestroy) go with the scene;
  // objects moved out of it meanwhile (DontDestroyOnLoad) stay where they went. A few passes, then
  // whatever a message keeps making is released without messages.
  for (int pass = 0; pass < 8 && scene.ObjectCount() > 0; ++pass) {
    // A copy, since destroying objects changes the scene's own lists.
    std::vector<Object*> roots = scene.Roots();
    for (Object* o : roots)
      if (!o->IsDestroyed() && o->GetScene() == &scene) Lifecycle::DestroyNow(*o);
    // Gathered only after the roots are done, to catch objects that no root led to or that
    // messages have just made.
    std::vector<Object*> rest;
    for (auto& o : scene.objects_)
      if (o) rest.push_back(o.get());
    for (Object* o : rest)
      if (!o->IsDestroyed() && o->GetScene() == &scene) Lifecycle::DestroyNow(*o);
  }
  scene.ReleaseAll(buried_objects_);
}

Scene& SceneManager::ReplaceActive(std::string name) {
  doomed_.erase(std::remove_if(doomed_.begin(), doomed_.end(),
                               [](const Doomed& d) { return d.Object.expired() && d.Component.expired(); }),
                doomed_.end());
  // The old scene's objects are released while their Scene still exists; the assignment to active_
  // below destroys it.
  buried_components_.clear();
  buried_objects_.clear();
  active_ = std::make_unique<Scene>(std::move(name));
  return *active_;
}

}  // namespace engine
