// Cost of the engine core's per-frame work: components' Update and suspended routines.
#include <benchmark/benchmark.h>

#include "engine/app/headless_runner.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace core_bench {

using namespace engine;

class Ticker : public Component {
  BRANNOC_COMPONENT(Ticker)
 public:
  float value = 0;
  void Update() override { value += Time::DeltaTime(); }
  Routine Loop() {
    for (;;) {
      value += 1;
      co_await NextFrame();
    }
  }
};
BRANNOC_REGISTER_COMPONENT(Ticker) {}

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

}  // namespace core_bench

BENCHMARK_MAIN();
