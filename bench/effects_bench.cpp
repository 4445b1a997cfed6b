// A frame of the heaviest packaged level in fever with every effect on, drawn in a 540 x 960
// window (Mesa's software renderer under Xvfb in CI): the fever's vignette and lens distortion
// kept running through the post volume, and the hit, fever and crack particle effects lent from
// the pool every half second, while the bot dashes. Measured on the CPU alone
// (BM_FeverEffectsFrame_Gl) and with glFinish after every frame (BM_FeverEffectsFrame_GlFinish),
// goal 16.7 ms (a 60 Hz frame) for both.
//
//   cmake --preset release -B build/effects-release
//   cmake --build build/effects-release --target brannoc_effects_bench
//   xvfb-run -a -s "-screen 0 540x960x24" build/effects-release/bench/brannoc_effects_bench
//
// Without a display the benchmarks report an error instead of a figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/heaviest_level.h"
#include "engine/app/runtime.h"
#include "engine/core/app_config.h"
#include "engine/core/log.h"
#include "engine/render/render_system.h"
#include "engine/render/volume.h"
#include "engine/scene/scene.h"
#include "engine/window/window_system.h"
#include "game/content/config_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/course/the_object_pool.h"
#include "game/level/fever.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/visuals/pp_volume_controller.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

using Brannoc::Bench::HeaviestLevel;

void FeverFrames(benchmark::State& state, bool finish) {
  std::string pattern = (std::filesystem::temp_directory_path() / "brannoc-effects-bench-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data()) ? pattern : std::string();
  engine::LogCapture quiet;
  {
    engine::AppConfig config;
    config.Headless = false;
    config.Width = 540;
    config.Height = 960;
    config.DataDir = dir;
    config.Seed = 1;
    config.Bot = true;
    config.StartScene = Brannoc::Constants::Scenes::LoadingScene;
    auto runtime = std::make_unique<engine::Runtime>(config);
    auto* render = runtime->GetSystem<engine::RenderSystem>();
    if (!render || !render->DrawsWithGpu()) {
      state.SkipWithError("no window or OpenGL ES 3 context (needs a display)");
      return;
    }
    // Presenting must not wait for a refresh, or the figure is the display's rate.
    runtime->GetSystem<engine::WindowSystem>()->SetVsync(false);
    render->SetFinishEachFrame(finish);
    runtime->LoadSceneNow(Brannoc::Constants::Scenes::LoadingScene);
    auto in_main = [&] { return runtime->ActiveScene() && runtime->ActiveScene()->Name() == Brannoc::Constants::Scenes::MainScene; };
    // The bundles load on a worker thread: wait in wall-clock time, not in frames.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto level_up = [&] { return in_main() && Brannoc::Game::Exist() && Brannoc::Game::Instance()->LevelController.Get(); };
    while (!level_up() && std::chrono::steady_clock::now() < give_up) runtime->Frame(kFrame);
    if (!level_up()) {
      std::string last = quiet.Lines().empty() ? std::string("no log line") : quiet.Lines().back();
      state.SkipWithError(("the main scene did not load; last line: " + last).c_str());
      return;
    }
    Brannoc::LevelController* level = Brannoc::Game::Instance()->LevelController.Get();
    auto [pack, index] = HeaviestLevel();
    Brannoc::Game::Instance()->SetPlayingPosition(pack, index);
    level->SetLevelToPlay(pack, index);
    level->PackChangedManually();
    // The first obstacle passed fills the gauge, and the gauge then stays full.
    if (Brannoc::Fever* fever = level->Fever.Get()) fever->AddFever = fever->MaxFever;
    for (int i = 0; i < 1200; ++i) {
      runtime->Frame(kFrame);
      const Brannoc::Fever* fever = level->Fever.Get();
      if (level->CurrentGameState == Brannoc::GameState::GAME && fever && fever->IsFull()) break;
    }
    Brannoc::PPVolumeController* pp = level->PostProcessEffects.Get();
    int frame = 0;
    auto one_frame = [&] {
      // Both screen effects all the time (each starts again as soon as it ends), and a burst of
      // every particle effect each half second.
      if (pp) {
        pp->EnableEffect(Brannoc::PPVolumeController::kFeverVignette);
        pp->EnableEffect(Brannoc::PPVolumeController::kFeverLensDist);
      }
      if (frame++ % 30 == 0) {
        const engine::Vector3 at = level->HeroMoveHandler ? level->HeroMoveHandler->GetTransform().Position() : engine::Vector3::Zero();
        namespace Tags = Brannoc::Constants::VFXUIDs;
        Brannoc::TheObjectPool::Get(Tags::FeverFull, at, engine::Quaternion::Identity());
        Brannoc::TheObjectPool::Get(Tags::ObstacleCollision, at + engine::Vector3(0, 0, 3), engine::Quaternion::Euler(-90, 0, 0));
        Brannoc::TheObjectPool::Get(Tags::GlassCrack, at + engine::Vector3(0, 2, -4), engine::Quaternion::Identity());
      }
      runtime->Frame(kFrame);
    };
    for (int i = 0; i < 60; ++i) one_frame();
    engine::testing::MeasureFrames(state, one_frame);
    const engine::PostEffects effects = engine::GatherPostEffects();
    state.counters["vignette"] = effects.Vignette;
    state.counters["lens"] = effects.Lens;
    state.counters["fever_full"] = level->Fever && level->Fever->IsFull();
    state.counters["draw_calls"] = render->Stats().DrawCalls;
    state.counters["triangles"] = render->Stats().Triangles;
  }
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

void BM_FeverEffectsFrame_Gl(benchmark::State& state) { FeverFrames(state, false); }
BENCHMARK(BM_FeverEffectsFrame_Gl)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_FeverEffectsFrame_GlFinish(benchmark::State& state) { FeverFrames(state, true); }
BENCHMARK(BM_FeverEffectsFrame_GlFinish)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
