// The game's frame costs, headless with the null renderer:
//   BM_HeaviestLevelFrame  one frame of a run of the packaged level with the most obstacles, the
//                          obstacles moving and the hero dashing (goal: 0.5 ms, 3 % of a 60 Hz frame);
//   BM_BotFrames           frames of the --bot playing from the start (goal: 200 x real time at
//                          60 frames a second, that is 12,000 frames a second; reported as
//                          "frames_per_second" and "x_real_time");
//   BM_BotEveryLevel       the --bot from the start through every level of every shipped pack
//                          (the same goal), with the levels it finished and its crashes on the way.
// Each case runs the real "Loading" scene into "Main" on a temporary data folder of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/heaviest_level.h"
#include "engine/app/runtime.h"
#include "engine/core/app_config.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "game/app/bot.h"
#include "game/content/config_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/level/level_controller.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class HeadlessGame {
 public:
  explicit HeadlessGame(bool bot) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brannoc-bench-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) dir_ = made;
    engine::AppConfig config;
    config.Headless = true;
    config.DataDir = dir_;
    config.Seed = 1;
    config.Bot = bot;
    config.StartScene = Brannoc::Constants::Scenes::LoadingScene;
    runtime_ = std::make_unique<engine::Runtime>(config);
    runtime_->LoadSceneNow(Brannoc::Constants::Scenes::LoadingScene);
    for (int i = 0; i < 600 && !InMain(); ++i) Frame();
  }
  ~HeadlessGame() {
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool InMain() const { return runtime_->ActiveScene() && runtime_->ActiveScene()->Name() == Brannoc::Constants::Scenes::MainScene; }
  void Frame() { runtime_->Frame(kFrame); }
  Brannoc::LevelController* Level() const {
    return Brannoc::Game::Exist() ? Brannoc::Game::Instance()->LevelController.Get() : nullptr;
  }

 private:
  std::string dir_;
  engine::LogCapture quiet_;  // keeps the game's lines off the bench's output
  std::unique_ptr<engine::Runtime> runtime_;
};

using Brannoc::Bench::HeaviestLevel;

void BM_HeaviestLevelFrame(benchmark::State& state) {
  HeadlessGame game(/*bot=*/true);
  auto [pack, level] = HeaviestLevel();
  Brannoc::Game::Instance()->SetPlayingPosition(pack, level);
  if (auto* controller = game.Level()) {
    controller->SetLevelToPlay(pack, level);
    controller->PackChangedManually();
  }
  // The bot starts the run; measure once it is under way.
  for (int i = 0; i < 600; ++i) {
    game.Frame();
    if (auto* c = game.Level(); c && c->CurrentGameState == Brannoc::GameState::GAME && c->NumObstaclesFinished > 0) break;
  }
  for (auto _ : state) game.Frame();
  state.counters["obstacles_passed"] = game.Level() ? game.Level()->NumObstaclesFinished : 0;
}
BENCHMARK(BM_HeaviestLevelFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_BotFrames(benchmark::State& state) {
  HeadlessGame game(/*bot=*/true);
  int64_t frames = 0;
  for (auto _ : state) {
    game.Frame();
    ++frames;
  }
  const Brannoc::Bot::Tally tally = Brannoc::Bot::Counts();
  state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] = benchmark::Counter(double(frames) / 60.0, benchmark::Counter::kIsRate);
  state.counters["levels_finished"] = tally.LevelsFinished;
}
BENCHMARK(BM_BotFrames)->Unit(benchmark::kMicrosecond)->Iterations(36000);

void BM_BotEveryLevel(benchmark::State& state) {
  int64_t frames = 0;
  int levels = 0;
  Brannoc::Bot::Tally seen;
  for (auto _ : state) {
    HeadlessGame game(/*bot=*/true);
    auto* config = Brannoc::Game::Instance()->ConfigManager.Get();
    levels = 0;
    for (size_t p = 0; config && p < config->AllLevelPacks.size(); ++p)
      if (config->AllLevelPacks[p] && config->AllLevelPacks[p]->Levels) levels += config->AllLevelPacks[p]->Levels->Count();
    const Brannoc::Bot::Tally before = Brannoc::Bot::Counts();
    // At most an hour of game time per level.
    for (int64_t f = 0; f < int64_t(levels) * 216000 && Brannoc::Bot::Counts().LevelsFinished - before.LevelsFinished < levels; ++f) {
      game.Frame();
      ++frames;
    }
    seen.LevelsFinished = Brannoc::Bot::Counts().LevelsFinished - before.LevelsFinished;
    seen.Crashes = Brannoc::Bot::Counts().Crashes - before.Crashes;
  }
  state.counters["frames"] = double(frames);
  state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] = benchmark::Counter(double(frames) / 60.0, benchmark::Counter::kIsRate);
  state.counters["levels"] = levels;
  state.counters["levels_finished"] = seen.LevelsFinished;
  state.counters["crashes"] = seen.Crashes;
}
BENCHMARK(BM_BotEveryLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
