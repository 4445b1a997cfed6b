// Frame time of the 3D sample at 540 x 960: with the null renderer (headless: the simulation and
// the frame's draw list, built on the CPU as for GL, but nothing drawn), and drawn with GL (Mesa's
// software renderer under Xvfb in CI), measured on the CPU alone and with glFinish after every
// frame so the GPU's (here: the rasteriser threads') work is counted. BM_Scene3dFrameBuild is the
// draw list alone: what every back end pays before drawing. "allocs_per_frame" counts the heap
// allocations of a steady frame (the whole program's, through operator new).
//
//   cmake --preset bench -B build/bench && cmake --build build/bench --target brannoc_render_bench
//   DISPLAY=:41 LIBGL_ALWAYS_SOFTWARE=1 build/bench/bench/brannoc_render_bench
//
// The drawing benchmarks need a display; without one they report an error instead of a figure.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/allocation_counter.h"
#include "engine/app/headless_runner.h"
#include "engine/app/runtime.h"
#include "engine/render/frame_builder.h"
#include "engine/render/render_system.h"
#include "engine/window/window_system.h"

// The benchmark programs link the engine only, so the sample's scene is compiled in from its
// source.
#include "samples/scene3d/scene3d_scene.cpp"

namespace {

using namespace engine;
using namespace engine::testing;
using engine::testing::MeasureFrames;

void BM_Scene3dFrame_NullRenderer(benchmark::State& state) {
  scene3d::Register();
  HeadlessRunner run;
  run.LoadScene(scene3d::kSceneName);
  run.Step(60);
  MeasureFrames(state, [&] { run.Step(1); });
  const RenderStats& stats = run.GetRuntime().GetSystem<RenderSystem>()->Stats();
  state.counters["draw_calls"] = stats.DrawCalls;
  state.counters["triangles"] = stats.Triangles;
}
BENCHMARK(BM_Scene3dFrame_NullRenderer)->Unit(benchmark::kMillisecond);

// The sample's draw list built again and again from one frame's scene (nothing moves).
void BM_Scene3dFrameBuild(benchmark::State& state) {
  scene3d::Register();
  HeadlessRunner run;
  run.LoadScene(scene3d::kSceneName);
  run.Step(60);
  FrameBuilder builder;
  DrawList frame;
  builder.Build({}, frame);
  MeasureFrames(state, [&] {
    builder.Build({}, frame);
    benchmark::DoNotOptimize(frame.Vertices.data());
  });
  state.counters["vertices"] = double(frame.Vertices.size());
}
BENCHMARK(BM_Scene3dFrameBuild)->Unit(benchmark::kMicrosecond);

void DrawnFrames(benchmark::State& state, bool finish) {
  scene3d::Register();
  auto dir = std::filesystem::temp_directory_path() / "brannoc-render-bench";
  std::filesystem::create_directories(dir);
  AppConfig config;
  config.Headless = false;
  config.Width = 540;
  config.Height = 960;
  config.DataDir = dir.string();
  auto runtime = std::make_unique<Runtime>(config);
  auto* render = runtime->GetSystem<RenderSystem>();
  if (!render || !render->DrawsWithGpu()) {
    state.SkipWithError("no window or OpenGL ES 3 context (needs a display)");
    return;
  }
  // Presenting must not wait for a refresh, or the figure is the display's rate.
  runtime->GetSystem<WindowSystem>()->SetVsync(false);
  render->SetFinishEachFrame(finish);
  runtime->LoadSceneNow(scene3d::kSceneName);
  for (int i = 0; i < 60; ++i) runtime->Frame(1.0f / 60.0f);
  MeasureFrames(state, [&] { runtime->Frame(1.0f / 60.0f); });
  state.counters["draw_calls"] = render->Stats().DrawCalls;
  state.counters["triangles"] = render->Stats().Triangles;
  runtime.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void BM_Scene3dFrame_Gl(benchmark::State& state) { DrawnFrames(state, false); }
BENCHMARK(BM_Scene3dFrame_Gl)->Unit(benchmark::kMillisecond);

void BM_Scene3dFrame_GlFinish(benchmark::State& state) { DrawnFrames(state, true); }
BENCHMARK(BM_Scene3dFrame_GlFinish)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
