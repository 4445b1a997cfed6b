// Cost of advancing running tweens by one frame: what the tween system adds to each frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/scene/object.h"
#include "engine/tween/sequence.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_system.h"
#include "engine/tween/tweens.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

// Transform moves: each tween eases a different object's position (endless yoyo, so they run on).
void BM_AdvanceMoveTweens(benchmark::State& state) {
  HeadlessRunner run;
  for (int i = 0; i < state.range(0); ++i) {
    Transform& t = Object::Create("Mover")->GetTransform();
    Tweens::Move(t, Vector3(float(i), 1, 2), 2.0f + 0.001f * float(i)).SetLoops(-1, LoopType::YOYO);
  }
  run.Step(1);
  TweenSystem* tweens = TweenSystem::Instance();
  for (auto _ : state) tweens->OnUpdate(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AdvanceMoveTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Plain values through a getter and a setter, with an update callback each.
void BM_AdvanceValueTweens(benchmark::State& state) {
  HeadlessRunner run;
  std::vector<float> values(size_t(state.range(0)), 0.0f);
  int updates = 0;
  for (float& v : values)
    Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 3.0f)
        .SetEase(Ease::IN_OUT_ELASTIC)
        .SetLoops(-1)
        .OnUpdate([&updates] { ++updates; });
  run.Step(1);
  TweenSystem* tweens = TweenSystem::Instance();
  for (auto _ : state) tweens->OnUpdate(kFrame);
  benchmark::DoNotOptimize(updates);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AdvanceValueTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same number of tweens inside looping sequences of four (move, pause, move back, scale).
void BM_AdvanceSequencedTweens(benchmark::State& state) {
  HeadlessRunner run;
  for (int i = 0; i < state.range(0) / 4; ++i) {
    Transform& t = Object::Create("Obstacle")->GetTransform();
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::LocalMoveX(t, 2, 0.7f).SetEase(Ease::IN_OUT_SINE))
        .Join(Tweens::LocalRotate(t, Vector3(0, 90, 0), 0.7f))
        .AppendInterval(0.3f)
        .Append(Tweens::LocalMoveX(t, -2, 0.7f).SetEase(Ease::IN_OUT_SINE))
        .Join(Tweens::Scale(t, 1.2f, 0.7f))
        .SetLoops(-1, LoopType::YOYO);
  }
  run.Step(1);
  TweenSystem* tweens = TweenSystem::Instance();
  for (auto _ : state) tweens->OnUpdate(kFrame);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AdvanceSequencedTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole engine frame with the tweens running, for comparison with an empty frame.
void BM_FrameWithMoveTweens(benchmark::State& state) {
  HeadlessRunner run;
  for (int i = 0; i < state.range(0); ++i) {
    Transform& t = Object::Create("Mover")->GetTransform();
    Tweens::Move(t, Vector3(float(i), 1, 2), 2.0f).SetLoops(-1, LoopType::YOYO);
  }
  run.Step(1);
  for (auto _ : state) run.Step(1);
}
BENCHMARK(BM_FrameWithMoveTweens)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
