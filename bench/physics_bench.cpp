// Cost of one physics step in a scene like a level in play: the road, 40 kinematic obstacle parts
// turning every step, and the hero's 11-body ragdoll (thrown and tumbling, or lying still).
// Goal: under 0.2 ms a step.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/ragdoll.h"
#include "engine/scene/object.h"

namespace {

using namespace engine;

struct Level {
  std::vector<Transform*> parts;
  Ragdoll ragdoll;
  Rigidbody* hero = nullptr;
};

// Ten obstacles of four parts each, 14 units apart along the road; every part a kinematic body
// with a box collider on a child, as obstacle templates are made.
Level BuildLevel() {
  Level level;
  Object* road = Object::Create("Road");
  road->GetTransform().SetPosition({0, -0.5f, 60});
  road->AddComponent<BoxCollider>()->SetSize({6, 1, 200});
  for (int o = 0; o < 10; ++o) {
    for (int p = 0; p < 4; ++p) {
      Object* part = Object::Create("Part");
      part->GetTransform().SetPosition({-2.25f + 1.5f * float(p), 1.5f, 14.0f * float(o + 1)});
      part->AddComponent<Rigidbody>()->SetIsKinematic(true);
      Object* piece = Object::Create("Piece", &part->GetTransform());
      piece->GetTransform().SetLocalPosition({0, 0.8f, 0});
      piece->AddComponent<BoxCollider>()->SetSize({0.4f, 2, 0.4f});
      level.parts.push_back(&part->GetTransform());
    }
  }
  Object* hero = Object::Create("Hero");
  auto* capsule = hero->AddComponent<CapsuleCollider>();
  capsule->SetCenter({0, 1.02f, 0});
  level.hero = hero->AddComponent<Rigidbody>();
  level.hero->SetIsKinematic(true);
  // The ragdoll rides along, kinematic and untouchable, until the hero is hit.
  RagdollDesc desc;
  desc.Height = 2;
  desc.TotalMass = 12;
  desc.Kinematic = true;
  desc.CollidersEnabled = false;
  level.ragdoll = BuildRagdoll(hero->GetTransform(), desc);
  return level;
}

// What the hero's fall does: the capsule gives way to the limp body.
void LetGo(Level& level) {
  level.hero->GetObject().GetComponent<CapsuleCollider>()->SetEnabled(false);
  level.ragdoll.SetKinematic(false);
  level.ragdoll.SetCollidersEnabled(true);
}

void Throw(const Ragdoll& ragdoll) {
  for (const Ref<Rigidbody>& rb : ragdoll.Bodies) rb->AddForce({0, 7, -9}, ForceMode::VELOCITY_CHANGE);
  ragdoll.Pelvis->AddForce({0, 15, -15}, ForceMode::IMPULSE);
  ragdoll.Pelvis->AddRelativeTorque({30, 0, 12});
}

void Turn(Level& level, float step) {
  for (Transform* t : level.parts) t->Rotate(Vector3::Forward(), 90 * step);
}

// The ragdoll in the air, hitting the road and tumbling: thrown again every 1.5 s of play.
void BM_StepWithRagdollInPlay(benchmark::State& state) {
  HeadlessRunner run;
  Level level = BuildLevel();
  LetGo(level);
  PhysicsSystem* physics = PhysicsSystem::Instance();
  physics->OnFixedStep(0.02f);
  int n = 0;
  for (auto _ : state) {
    if (n++ % 75 == 0) Throw(level.ragdoll);
    Turn(level, 0.02f);
    physics->OnFixedStep(0.02f);
  }
  state.counters["bodies"] = double(level.parts.size() + level.ragdoll.Bodies.size() + 1);
}
BENCHMARK(BM_StepWithRagdollInPlay)->Unit(benchmark::kMicrosecond);

// The same in slow motion: a step of 0.001 s (time scale 0.05).
void BM_SlowMotionStep(benchmark::State& state) {
  HeadlessRunner run;
  Level level = BuildLevel();
  LetGo(level);
  PhysicsSystem* physics = PhysicsSystem::Instance();
  physics->OnFixedStep(0.02f);
  int n = 0;
  for (auto _ : state) {
    if (n++ % 1500 == 0) Throw(level.ragdoll);
    Turn(level, 0.001f);
    physics->OnFixedStep(0.001f);
  }
}
BENCHMARK(BM_SlowMotionStep)->Unit(benchmark::kMicrosecond);

// The ragdoll riding along kinematic, colliders off (a run before the hero is hit).
void BM_StepWithRagdollRiding(benchmark::State& state) {
  HeadlessRunner run;
  Level level = BuildLevel();
  PhysicsSystem* physics = PhysicsSystem::Instance();
  Transform& hero = level.hero->GetTransform();
  float z = 0;
  for (auto _ : state) {
    z = z > 140 ? 0 : z + 0.5f;
    hero.SetPosition({0, 0, z});
    Turn(level, 0.02f);
    physics->OnFixedStep(0.02f);
  }
}
BENCHMARK(BM_StepWithRagdollRiding)->Unit(benchmark::kMicrosecond);

// The sweep the dash does before every jump.
void BM_CapsuleSweepAlongTheDash(benchmark::State& state) {
  HeadlessRunner run;
  Level level = BuildLevel();
  PhysicsSystem::Instance()->OnFixedStep(0.02f);
  const Collider& capsule = *level.hero->GetObject().GetComponent<CapsuleCollider>();
  RaycastHit hit;
  QueryFilter obstacles{.Ignore = &level.hero->GetObject()};
  for (auto _ : state) {
    Turn(level, 0.02f);
    benchmark::DoNotOptimize(Physics::ColliderCast(capsule, Vector3::Forward(), 28, &hit, obstacles));
  }
}
BENCHMARK(BM_CapsuleSweepAlongTheDash)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
