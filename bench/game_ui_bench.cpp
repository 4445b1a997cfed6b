// The interface's costs, headless with the null renderer, on the real managers and the general
// bundle's templates:
//   BM_PackBrowserScrollingFrame  one frame of the start screen with 50 level packs while a finger
//                                 drags the strip to and fro (goal: 1 ms CPU);
//   BM_OpenPanel/<name>           opening a panel from its template as the interface manager does
//                                 (copy, stack, Init, Show), the copy destroyed outside the timing
//                                 (goal: 8 ms, half a frame, for the heaviest);
//   BM_OpenPanelAndItsFirstFrame  the same and the frame after it (the panel's first layout).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/content/locale_manager.h"
#include "game/core/game.h"
#include "game/scenes/loading_scene.h"
#include "game/ui/game_ui.h"
#include "game/ui/ui_manager.h"

namespace {

using namespace Brannoc;

engine::Routine StartUp(Game* game, std::shared_ptr<bool> done) {
  if (game->ConfigManager) co_await game->ConfigManager->InitializeRoutine(false);
  if (game->LocaleManager) {
    std::shared_ptr<LocaleManager::LocaleList> list;
    if (game->ConfigManager && game->ConfigManager->ResSettingsInfo) list = game->ConfigManager->ResSettingsInfo->LocaleSettings;
    co_await game->LocaleManager->InitializeRoutine(false, list);
  }
  if (game->AssetsManager) co_await game->AssetsManager->InitializeRoutine();
  if (game->UI) game->UI->Init();
  game->LoadUserProfile();
  if (!game->User) game->CreateNewUser();
  *done = true;
}

// The managers brought up as the start-up does for the interface, and the HUD made from its
// template with `packs` level packs (copies of the packaged first pack).
class Interface {
 public:
  explicit Interface(int packs) : run_(Options()) {
    game_ = CreateGameWithManagers();
    auto done = std::make_shared<bool>(false);
    game_->StartRoutine(StartUp(game_, done));
    (void)run_.StepUntil([done] { return *done; }, 600);
    ui_ = game_->UI.Get();
    if (ConfigManager* config = game_->ConfigManager.Get(); config && !config->AllLevelPacks.empty()) {
      auto first = config->AllLevelPacks.front();
      while (int(config->AllLevelPacks.size()) < packs) {
        auto copy = std::make_shared<BrannocTypeDefs::Settings::LevelPack>(*first);
        copy->Num = int(config->AllLevelPacks.size());
        config->AllLevelPacks.push_back(copy);
      }
    }
    game_->SetPlayingPosition(packs / 2, 0);
    auto t = ui_ ? ui_->FindTemplate("GameUI") : nullptr;
    if (t) hud_ = engine::Instantiate(*t)->GetComponent<GameUI>();
    if (hud_) {
      ui_->SetGameSceneUI(hud_->PanelsContainer.Get());
      hud_->Init(nullptr, nullptr);
      hud_->ShowOnlyStartUI();
      // The cover comes up shown, as the level controller finds it; it fades out first.
      if (LoaderBetween* loader = ui_->LoaderBetween.Get()) hud_->StartRoutine(loader->Hide());
    }
    run_.Step(40);
  }
  static engine::HeadlessOptions Options() {
    engine::HeadlessOptions o;
    o.Lang = "en";
    return o;
  }
  engine::HeadlessRunner& Run() { return run_; }
  GameUI* Hud() { return hud_; }
  UIManager* UI() { return ui_; }

 private:
  engine::LogCapture quiet_;
  engine::HeadlessRunner run_;
  Game* game_ = nullptr;
  UIManager* ui_ = nullptr;
  GameUI* hud_ = nullptr;
};

void BM_PackBrowserScrollingFrame(benchmark::State& state) {
  Interface ui(50);
  if (!ui.Hud() || !ui.Hud()->LevelPacksCollection) {
    state.SkipWithError("no HUD with the level pack browser");
    return;
  }
  engine::Rect r = ui.Hud()->LevelPacksCollection->GetComponent<engine::RectTransform>()->ScreenRect();
  const engine::Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
  ui.Run().PointerDown(at);
  ui.Run().Step();
  engine::RectTransform* content = ui.Hud()->LevelPacksCollection->LevelPacksScrollView->Content.Get();
  int frame = 0;
  double travelled = 0;
  for (auto _ : state) {
    // The finger sweeps 400 pixels to and fro once a second: the strip moves in every frame.
    const float before = content->AnchoredPosition().x;
    ui.Run().PointerMove({at.x + 200 * std::sin(float(frame++) * 0.105f), at.y});
    ui.Run().Step();
    travelled += std::fabs(content->AnchoredPosition().x - before);
  }
  ui.Run().PointerUp(at);
  state.counters["icons"] = double(ui.Hud()->LevelPacksCollection->ViewList.size());
  // How far the strip moved per frame, in canvas units: proof that it scrolled while measured.
  state.counters["moved_per_frame"] = travelled / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PackBrowserScrollingFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

struct PanelCase {
  const char* name;
  std::function<void(Interface&)> open;
};

const std::vector<PanelCase>& Panels() {
  static const std::vector<PanelCase> cases = {
      {"SettingsPanel", [](Interface& i) { i.UI()->ShowSettingsPanel(); }},
      {"HighScorePanel", [](Interface& i) { i.UI()->ShowHighScorePanel(); }},
      {"RateUsPanel", [](Interface& i) { i.Hud()->StartRoutine(i.UI()->ShowRateUsPanel(0)); }},
      {"ExitPanel", [](Interface& i) { i.UI()->ShowExitPanel(); }},
      {"DownloadBundlesPanel", [](Interface& i) { i.UI()->ShowDownloadPopupPanel({"obstacles"}); }},
      {"InfoPanel", [](Interface& i) { i.UI()->ShowInfoPanel("Saved"); }},
  };
  return cases;
}

// The opening and the frame that follows it (the panel's first layout, text measuring and the
// whole HUD's frame with the null renderer): what a player waits for after the tap.
void OpenPanel(benchmark::State& state, bool with_frame) {
  const PanelCase& c = Panels()[size_t(state.range(0))];
  state.SetLabel(c.name);
  Interface ui(1);
  if (!ui.Hud() || !ui.UI()->FindTemplate(c.name)) {
    state.SkipWithError("the general bundle has no such template");
    return;
  }
  int64_t opened = 0;
  for (auto _ : state) {
    c.open(ui);
    if (with_frame) ui.Run().Step();
    state.PauseTiming();
    opened += int64_t(ui.UI()->Panels.size());
    // Off the stack and out of the scene before the next copy.
    UIManager* manager = ui.UI();
    for (auto& p : manager->Panels)
      if (p) engine::DestroyImmediate(&p->GetObject());
    manager->Panels.clear();
    ui.Run().Step();
    state.ResumeTiming();
  }
  // Panels stacked per opening (1 when every open made its panel).
  state.counters["stacked"] = double(opened) / double(std::max<int64_t>(state.iterations(), 1));
}
void BM_OpenPanel(benchmark::State& state) { OpenPanel(state, false); }
void BM_OpenPanelAndItsFirstFrame(benchmark::State& state) { OpenPanel(state, true); }
BENCHMARK(BM_OpenPanel)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenPanelAndItsFirstFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
