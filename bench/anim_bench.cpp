// Cost of animation per frame: 100 animated rigs of 11 parts, each part turned by a smooth
// rotation track (the pelvis also bobs), evaluated by the animation system in one frame.
// Goal: under 0.33 ms for the 100 animators.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/app/headless_runner.h"
#include "engine/scene/object.h"

namespace {

using namespace engine;

constexpr const char* kParts[] = {"Pelvis",         "Pelvis/Spine", "Pelvis/Spine/Head", "Pelvis/Spine/ArmL", "Pelvis/Spine/ArmL/ForearmL",
                                  "Pelvis/Spine/ArmR", "Pelvis/Spine/ArmR/ForearmR", "Pelvis/LegL", "Pelvis/LegL/ShinL",
                                  "Pelvis/LegR", "Pelvis/LegR/ShinR"};

// A looping one-second clip: five smooth rotation keys per part, and a position track on the pelvis
// in place of its rotation (11 tracks).
std::string Clip(float amplitude) {
  std::string tracks;
  for (int i = 0; i < 11; ++i) {
    if (!tracks.empty()) tracks += ",";
    std::string a = std::to_string(amplitude * float(1 + i % 3));
    if (i == 0) {
      tracks += R"({"path": "Pelvis", "property": "position", "interp": "smooth", "keys": [{"time": 0, "value": [0, 1, 0]},
        {"time": 0.25, "value": [0, 1.05, 0]}, {"time": 0.5, "value": [0, 1, 0]}, {"time": 0.75, "value": [0, 1.05, 0]}, {"time": 1, "value": [0, 1, 0]}]})";
      continue;
    }
    tracks += std::string(R"({"path": ")") + kParts[i] + R"(", "property": "rotation", "interp": "smooth", "keys": [
      {"time": 0, "value": [0, 0, 0]}, {"time": 0.25, "value": [)" + a + R"(, 0, 5]}, {"time": 0.5, "value": [0, 0, 0]},
      {"time": 0.75, "value": [-)" + a + R"(, 0, -5]}, {"time": 1, "value": [0, 0, 0]}]})";
  }
  return R"({"loop": true, "length": 1, "tracks": [)" + tracks + "]}";
}

std::shared_ptr<AnimatorController> Controller() {
  auto c = AnimatorController::Parse(R"({"parameters": [{"name": "Go", "type": "trigger"}],
    "states": [{"name": "Idle", "clip": )" + Clip(10) + R"(}, {"name": "Walk", "clip": )" + Clip(40) + R"(}],
    "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"param": "Go"}], "duration": 0.25}]})",
                                     "Rig");
  return c.Ok() ? c.Value() : nullptr;
}

std::vector<Animator*> MakeRigs(int count) {
  auto controller = Controller();
  std::vector<Animator*> out;
  for (int r = 0; r < count; ++r) {
    Object* root = Object::Create("Rig");
    for (const char* path : kParts) {
      std::string p = path;
      size_t slash = p.rfind('/');
      Transform* parent = slash == std::string::npos ? &root->GetTransform() : root->GetTransform().Find(p.substr(0, slash));
      Object::Create(slash == std::string::npos ? p : p.substr(slash + 1), parent);
    }
    auto* a = root->AddComponent<Animator>();
    a->Controller = controller;
    out.push_back(a);
  }
  return out;
}

// The animation system's pass over 100 animators, each playing one state.
void BM_AnimatorsPlaying(benchmark::State& state) {
  HeadlessRunner run;
  auto rigs = MakeRigs(int(state.range(0)));
  run.Step(2);  // bound
  AnimationSystem* system = AnimationSystem::Get();
  for (auto _ : state) system->OnUpdate(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorsPlaying)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same while every animator cross-fades between two states (twice the tracks, then mixing).
void BM_AnimatorsCrossFading(benchmark::State& state) {
  HeadlessRunner run;
  auto rigs = MakeRigs(int(state.range(0)));
  run.Step(2);
  for (Animator* a : rigs) a->CrossFade("Walk", 1e9f);
  AnimationSystem* system = AnimationSystem::Get();
  for (auto _ : state) system->OnUpdate(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorsCrossFading)->Arg(100)->Unit(benchmark::kMicrosecond);

// A whole headless frame with the 100 rigs, for the share animation takes of it.
void BM_FrameWithAnimators(benchmark::State& state) {
  HeadlessRunner run;
  auto rigs = MakeRigs(int(state.range(0)));
  run.Step(2);
  for (auto _ : state) run.Step(1);
}
BENCHMARK(BM_FrameWithAnimators)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
