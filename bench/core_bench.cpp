// Cost of the engine core's per-frame work: components' Update and suspended routines.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

class Ticker : public Component {
  BRANNOC_COMPONENT(Ticker)
 public:
  float value = 0;
  void Update() override { value += Time::DeltaTime(); }
  void Bump() { value += 1; }
  Routine Loop() {
    for (;;) {
      value += 1;
      co_await NextFrame();
    }
  }
};
BRANNOC_REGISTER_COMPONENT(Ticker) { r.Method("Bump", &Ticker::Bump); }

class Idle : public Component {
  BRANNOC_COMPONENT(Idle)
};
BRANNOC_REGISTER_COMPONENT(Idle) {}

// One frame of the whole engine with nothing in the scene: what every other figure includes.
void BM_EmptyFrame(benchmark::State& state) {
  HeadlessRunner run;
  for (auto _ : state) run.Step(1);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameWithUpdates(benchmark::State& state) {
  HeadlessRunner run;
  for (int i = 0; i < state.range(0); ++i) Object::Create("T")->AddComponent<Ticker>();
  run.Step(1);
  for (auto _ : state) run.Step(1);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithUpdates)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Objects whose components have no Update cost nothing per frame.
void BM_FrameWithIdleComponents(benchmark::State& state) {
  HeadlessRunner run;
  for (int i = 0; i < state.range(0); ++i) Object::Create("I")->AddComponent<Idle>();
  run.Step(1);
  for (auto _ : state) run.Step(1);
}
BENCHMARK(BM_FrameWithIdleComponents)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FrameResumingRoutines(benchmark::State& state) {
  HeadlessRunner run;
  Object* o = Object::Create("R");
  auto* t = o->AddComponent<Idle>();
  (void)t;
  auto* owner = Object::Create("Owner")->AddComponent<Ticker>();
  owner->SetEnabled(false);  // routines still run; Update does not
  for (int i = 0; i < state.range(0); ++i) owner->StartRoutine(owner->Loop());
  run.Step(1);
  for (auto _ : state) run.Step(1);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameResumingRoutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Destroying a large scene must cost time in proportion to its size: every object, component and
// root slot is released in constant time. Reported with the complexity fit over the sizes.
void BM_DestroyRootObjects(benchmark::State& state) {
  HeadlessRunner run;
  std::vector<Object*> objects;
  for (auto _ : state) {
    state.PauseTiming();
    objects.clear();
    for (int i = 0; i < state.range(0); ++i) {
      Object* o = Object::Create("D");
      o->AddComponent<Idle>();
      objects.push_back(o);
    }
    state.ResumeTiming();
    for (Object* o : objects) Destroy(o);
    run.Step(1);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DestroyRootObjects)->RangeMultiplier(4)->Range(625, 10000)->Complexity()->Unit(benchmark::kMillisecond);

// One parent holding every object (a level root): destroying the parent takes the whole tree.
void BM_DestroyWideTree(benchmark::State& state) {
  HeadlessRunner run;
  for (auto _ : state) {
    state.PauseTiming();
    Object* root = Object::Create("Root");
    for (int i = 0; i < state.range(0); ++i) Object::Create("C", &root->GetTransform())->AddComponent<Ticker>();
    state.ResumeTiming();
    Destroy(root);
    run.Step(1);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DestroyWideTree)->RangeMultiplier(4)->Range(625, 10000)->Complexity()->Unit(benchmark::kMillisecond);

// Objects each with a suspended routine and a pending delayed call: destroying one stops and
// cancels only its own.
void BM_DestroyBusyObjects(benchmark::State& state) {
  HeadlessRunner run;
  std::vector<Object*> objects;
  for (auto _ : state) {
    state.PauseTiming();
    objects.clear();
    for (int i = 0; i < state.range(0); ++i) {
      Object* o = Object::Create("B");
      auto* t = o->AddComponent<Ticker>();
      t->StartRoutine(t->Loop());
      t->Invoke("Bump", 100);
      objects.push_back(o);
    }
    state.ResumeTiming();
    for (Object* o : objects) Destroy(o);
    run.Step(1);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DestroyBusyObjects)->RangeMultiplier(4)->Range(625, 10000)->Complexity()->Unit(benchmark::kMillisecond);

// Loading a scene unloads every object of the one before.
void BM_UnloadScene(benchmark::State& state) {
  static int count = 0;
  count = int(state.range(0));
  SceneManager::Register("BenchFull", [] {
    for (int i = 0; i < count; ++i) Object::Create("U")->AddComponent<Idle>();
  });
  SceneManager::Register("BenchEmpty", [] {});
  HeadlessRunner run;
  for (auto _ : state) {
    state.PauseTiming();
    run.LoadScene("BenchFull");
    state.ResumeTiming();
    run.LoadScene("BenchEmpty");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnloadScene)->RangeMultiplier(4)->Range(625, 10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
