// The engine system that owns the physics worlds, one per loaded scene, and steps them in the
// fixed step: first every world by the step, then the contact and trigger callbacks of each.
//
//   auto* physics = engine::PhysicsSystem::Instance();   // null without a running engine
//   physics->OnFixedStep(0.02f);                          // what the runtime does each fixed step
//
// Worlds are made when the first body, collider or joint of a scene appears and torn down when
// the scene unloads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/system.h"

namespace engine {

class Scene;

namespace physics_detail {
class World;
}

class PhysicsSystem : public System {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  static PhysicsSystem* Instance();

  void OnFixedStep(float step) override;
  void OnSceneUnloading(Scene& scene) override;
  void OnShutdown() override;

  // The world of a scene; made on first use when `create` is set.
  physics_detail::World* WorldOf(Scene* scene, bool create);
  // The worlds of the loaded scenes, persistent scene first.
  std::vector<physics_detail::World*> LoadedWorlds();
  size_t WorldCount() const { return worlds_.size(); }

  Vector3 Gravity() const { return gravity_; }
  void SetGravity(Vector3 gravity);
  bool LayersCollide(int a, int b) const;
  void SetLayersCollide(int a, int b, bool collide);

 private:
  std::vector<std::pair<Scene*, std::unique_ptr<physics_detail::World>>> worlds_;
  Vector3 gravity_{0, -9.81f, 0};
  std::array<uint32_t, 32> layer_masks_;  // bit b of entry a: layers a and b touch
};

}  // namespace engine
