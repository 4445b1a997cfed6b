#include "engine/scene/scene.h"

#include <algorithm>
#include <map>

#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"

namespace engine {

Scene::~Scene() = default;

void Scene::AddObject(std::shared_ptr<Object> object, bool as_root) {
  if (as_root) roots_.push_back(object.get());
  objects_.push_back(std::move(object));
}

std::shared_ptr<Object> Scene::TakeObject(Object* object) {
  roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if (it->get() == object) {
      std::shared_ptr<Object> keep = std::move(*it);
      objects_.erase(it);
      return keep;
    }
  }
  return nullptr;
}

void Scene::RegisterComponent(Component* c) { components_.push_back(c); }

void Scene::UnregisterComponent(Component* c) {
  // Null the slot rather than erase: the frame loop may be walking the list.
  for (auto& slot : components_)
    if (slot == c) {
      slot = nullptr;
      components_dirty_ = true;
      return;
    }
}

void Scene::CompactComponents() {
  if (!components_dirty_) return;
  std::erase(components_, nullptr);
  components_dirty_ = false;
}

namespace {
std::map<std::string, SceneManager::Builder, std::less<>>& Builders() {
  static std::map<std::string, SceneManager::Builder, std::less<>> builders;
  return builders;
}
}  // namespace

void SceneManager::Register(std::string name, Builder build) { Builders()[std::move(name)] = std::move(build); }

bool SceneManager::IsRegistered(std::string_view name) { return Builders().find(name) != Builders().end(); }

const SceneManager::Builder* FindSceneBuilder(std::string_view name) {
  auto it = Builders().find(name);
  return it == Builders().end() ? nullptr : &it->second;
}

std::string FirstRegisteredScene() { return Builders().empty() ? std::string() : Builders().begin()->first; }

void SceneManager::LoadScene(std::string name) {
  if (!IsRegistered(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return;
  }
  Runtime::Current().RequestSceneLoad(std::move(name));
}

Scene* SceneManager::ActiveScene() { return Runtime::Current().ActiveScene(); }
Scene* SceneManager::PersistentScene() { return Runtime::Current().PersistentScene(); }
std::string SceneManager::ActiveSceneName() {
  Scene* s = Runtime::Current().ActiveScene();
  return s ? s->Name() : std::string();
}
Event<const std::string&>& SceneManager::SceneLoaded() { return Runtime::Current().SceneLoadedEvent(); }

}  // namespace engine
