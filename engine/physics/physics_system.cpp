/*
 * Keeps a list of physics worlds, one per scene, and drives them through the fixed step. A step
 * first collects components whose objects changed scene and registers them with their new world,
 * then steps the loaded worlds and finally delivers their events. Gravity is held here and pushed
 * to existing worlds, while a new world reads it in its constructor. Making a world can move the
 * list in memory, so rehoming components waits until loops over the list have ended.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>

#include "engine/physics/physics_world.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_manager.h"

namespace engine {

namespace {
// The system constructed last; the destructor clears it only if it still points to the one being
// destroyed.
PhysicsSystem* g_instance = nullptr;

// Components whose objects moved to another scene join that scene's world.
void Rehome(PhysicsSystem& physics, const std::vector<Component*>& strays) {
  // Bodies first, so that colliders and joints find them.
  for (int pass = 0; pass < 3; ++pass)
    for (Component* c : strays) {
      // Makes the target scene's world if there is none yet. Inactive or destroyed components are
      // skipped and stay without a record.
      physics_detail::World* w = physics.WorldOf(c->GetObject().GetScene(), true);
      if (!w || c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && pass == 0) w->Add(*rb);
      else if (auto* col = dynamic_cast<Collider*>(c); col && pass == 1) w->Add(*col);
      else if (auto* j = dynamic_cast<Joint*>(c); j && pass == 2) w->Add(*j);
    }
}
}  // namespace

PhysicsSystem::PhysicsSystem() {
  // All bits set: at first every layer touches every other.
  layer_masks_.fill(0xFFFFFFFFu);
  g_instance = this;
  physics_detail::InstallChildFilter();
}

PhysicsSystem::~PhysicsSystem() {
  worlds_.clear();
  if (g_instance == this) g_instance = nullptr;
}

PhysicsSystem* PhysicsSystem::Instance() { return g_instance; }

physics_detail::World* PhysicsSystem::WorldOf(Scene* scene, bool create) {
  // An object without a scene has no world, even when `create` is set.
  if (!scene) return nullptr;
  for (auto& [s, w] : worlds_)
    if (s == scene) return w.get();
  if (!create) return nullptr;
  worlds_.emplace_back(scene, std::make_unique<physics_detail::World>(*this, *scene));
  return worlds_.back().second.get();
}

std::vector<physics_detail::World*> PhysicsSystem::LoadedWorlds() {
  std::vector<physics_detail::World*> out;
  if (!SceneManager::Exists()) return out;
  for (Scene* s : SceneManager::Current().Loaded())
    if (physics_detail::World* w = WorldOf(s, false)) out.push_back(w);
  return out;
}

void PhysicsSystem::OnFixedStep(float step) {
  std::vector<Component*> strays;
  // Strays are gathered from all worlds before Rehome runs, because Rehome may append to worlds_
  // and invalidate this loop.
  for (auto& [s, w] : worlds_) w->TakeStrays(strays);
  if (!strays.empty()) Rehome(*this, strays);
  std::vector<physics_detail::World*> worlds = LoadedWorlds();
  for (physics_detail::World* w : worlds) w->Step(step);
  // The callbacks come after every world has stepped; a callback may not unload a scene now
  // (scene loads wait for the end of the frame), so the list stays good.
  for (physics_detail::World* w : worlds) w->DeliverEvents();
}

void PhysicsSystem::OnSceneUnloading(Scene& scene) {
  auto it = std::find_if(worlds_.begin(), worlds_.end(), [&](auto& p) { return p.first == &scene; });
  if (it == worlds_.end()) return;
  // Objects kept across the load (DontDestroyOnLoad) take their physics with them.
  std::vector<Component*> strays;
  it->second->TakeStrays(strays);
  // The world leaves the list before it is destroyed, so a lookup during its teardown does not
  // find it. Rehome comes last, when neither the iterator nor the old world is in use.
  std::unique_ptr<physics_detail::World> gone = std::move(it->second);
  worlds_.erase(it);
  gone.reset();
  if (!strays.empty()) Rehome(*this, strays);
}

void PhysicsSystem::OnShutdown() { worlds_.clear(); }

void PhysicsSystem::SetGravity(Vector3 gravity) {
  gravity_ = gravity;
  for (auto& [s, w] : worlds_) w->SetGravity(gravity);
}

bool PhysicsSystem::LayersCollide(int a, int b) const {
  // Layers out of range count as touching, which also keeps the index and the shift below valid.
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
  return (layer_masks_[size_t(a)] >> b) & 1u;
}

void PhysicsSystem::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  // An unchanged setting returns early and spares every world the FilterChanged call.
  if (LayersCollide(a, b) == collide) return;
  // Written both ways so the table stays symmetric: separating layers 3 and 5 clears bit 5 of
  // entry 3 and bit 3 of entry 5.
  auto set = [&](int x, int y) {
    if (collide) layer_masks_[size_t(x)] |= 1u << y;
    else layer_masks_[size_t(x)] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
  for (auto& [s, w] : worlds_) w->FilterChanged();
}

BRANNOC_REGISTER_SYSTEM(PhysicsSystem, 200);

}  // namespace engine
