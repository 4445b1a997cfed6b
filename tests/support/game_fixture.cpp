/*
 * Runs the whole game inside a test, one fixed 1/60 s frame at a time, on a temporary data folder
 * that outlives app restarts. StartApp builds the runtime from the options, and StartGame and
 * RunStartUp then step frames until their condition holds, accepting the terms on the way. Input
 * goes in as a press at once and a queued release, which Step delivers after the next frame.
 * Waiting, tapping and advancing time therefore all rest on Step, and nothing moves in the game
 * between calls to it.
 */
#include "tests/support/game_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "engine/ads/house_ads.h"
#include "engine/core/app_config.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/course/path_sweep.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/notifications/game_notifications_manager.h"
#include "game/scenes/loading_scene.h"
#include "game/ui/terms_panel.h"

namespace Brannoc {

GameFixture::GameFixture() : log_(std::make_unique<engine::LogCapture>()) {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string. If
  // it fails, data_dir_ stays empty and StartApp fails the test.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brannoc-game-test-XXXXXX";
  if (char* made = mkdtemp(pattern.data())) data_dir_ = made;
}

GameFixture::~GameFixture() {
  // The app saves into the data folder as it stops, so it has to go before the folder does. Left
  // to member destruction, the runtime would outlive this body and write after the removal.
  StopApp();
  if (!data_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }
}

void GameFixture::StartApp(GameOptions options) {
  ASSERT_FALSE(data_dir_.empty()) << "no temporary data folder";
  ASSERT_FALSE(runtime_) << "the app is running already";
  // Kept for RestartApp, which starts again with the same options, and for TapCentre, which needs
  // the window size.
  options_ = options;
  engine::AppConfig config;
  config.Headless = !options.windowed;
  config.DataDir = data_dir_;
  config.Seed = options.seed;
  config.Width = options.width;
  config.Height = options.height;
  config.Lang = options.lang;
  config.Server = options.server;
  config.ServerCa = options.server_ca;
  config.Bot = options.bot;
  config.Script = options.script;
  config.Record = options.record;
  if (!options.application_id.empty()) config.ApplicationId = options.application_id;
  config.StartScene = Constants::Scenes::LoadingScene;
  runtime_ = std::make_unique<engine::Runtime>(config);
  // Before the game's ad wrapper starts the service (it does so when the game manager wakes).
  engine::Ads::SetService(std::make_unique<engine::HouseAdService>(options.ads));
  frame_ = 0;
  runtime_->LoadSceneNow(Constants::Scenes::LoadingScene);
}

void GameFixture::StartGame(GameOptions options) {
  StartApp(options);
  // A failed ASSERT leaves only StartApp, so control comes back here even when no runtime was
  // made.
  if (!runtime_) return;
  const bool reached = StepUntil(
      [this, &options] {
        // Accepting the terms steps frames of its own, up to 120 + 1 + 10 = 131, which do not
        // count towards max_loading_frames.
        if (options.accept_terms) AcceptTermsIfAsked();
        return ActiveSceneName() == Constants::Scenes::MainScene;
      },
      options.max_loading_frames);
  ASSERT_TRUE(reached) << "\"Main\" was not loaded within " << options.max_loading_frames << " frames; the active scene is \""
                       << ActiveSceneName() << "\"";
  Step();
}

void GameFixture::RunStartUp(GameOptions options) {
  StartApp(options);
  if (!runtime_) return;
  const bool done = StepUntil(
      [this, &options] {
        if (options.accept_terms) AcceptTermsIfAsked();
        if (!Game::Exist()) return false;
        Game* game = Game::Instance();
        return game->User && game->NotificationsManager && game->NotificationsManager->Initialized;
      },
      options.max_loading_frames);
  ASSERT_TRUE(done) << "the start-up did not finish within " << options.max_loading_frames << " frames";
}

void GameFixture::StopApp() {
  // A release still queued would otherwise reach the next app after its first frame, with no press
  // before it.
  after_next_frame_.clear();
  runtime_.reset();
}

void GameFixture::RestartApp() {
  GameOptions options = options_;
  StopApp();
  StartGame(options);
}

bool GameFixture::HeroTakesTaps() const {
  LevelController* level = Game::Exist() ? Game::Instance()->LevelController.Get() : nullptr;
  HeroMoveHandler* hero = level ? level->HeroMoveHandler.Get() : nullptr;
  return hero && hero->IsActiveAndEnabled() && !hero->IsBlockInput() && !hero->IsBlockByUI() && !hero->IsMoving;
}

bool GameFixture::HeroPathClear() const {
  LevelController* level = Game::Exist() ? Game::Instance()->LevelController.Get() : nullptr;
  HeroMoveHandler* hero = level ? level->HeroMoveHandler.Get() : nullptr;
  // A non-null hero implies a non-null level, so the level can be dereferenced here.
  if (!hero || !level->HeroCollisionHandler) return false;
  auto* body = static_cast<engine::Collider*>(level->HeroCollisionHandler->Body.Get());
  return body && IsPathClear(*body, engine::Vector3::Forward(), hero->MoveByZ);
}

bool GameFixture::AcceptTermsIfAsked() {
  if (!runtime_) return false;
  // Looks the starter up afresh on each call, because stepping can unload its scene. A starter
  // that is gone counts as no longer waiting.
  auto waiting = [this] {
    GameStarter* starter = Find<GameStarter>();
    return starter && starter->WaitingForTerms();
  };
  if (!waiting()) return false;
  // As a player accepts them: a tap on the panel's accept button once the panel has faded in and
  // takes taps. The panel closes itself, so nothing of it stays stacked over the next scene.
  auto accept_button = [this]() -> engine::Button* {
    TermsPanel* panel = Find<TermsPanel>();
    engine::Button* button = panel ? panel->AcceptButton.Get() : nullptr;
    if (!button || !button->GetObject().ActiveInHierarchy() || !button->IsInteractable()) return nullptr;
    const engine::CanvasGroup* group = panel->PanelCanvasGroup.Get();
    // The tolerance lets a fade that ends a rounding error short of 1 pass, while 0.95 still
    // waits. A panel without a group needs only its button ready.
    if (group && (!group->Interactable() || group->Alpha() < 0.999f)) return nullptr;
    return button;
  };
  if (!StepUntil([&] { return accept_button() != nullptr; }, 120)) return false;
  // No frame has run since the wait succeeded, so the second lookup finds the button again.
  const engine::Rect r = accept_button()->GetObject().GetComponent<engine::RectTransform>()->ScreenRect();
  Tap(r.x + r.width / 2, r.y + r.height / 2);
  // This frame sees the press and queues the lift after it; the frames stepped below are the first
  // to see the lift.
  Step();
  return StepUntil([&] { return !waiting(); }, 10);
}

std::string GameFixture::ActiveSceneName() const {
  if (!runtime_ || !runtime_->ActiveScene()) return {};
  return runtime_->ActiveScene()->Name();
}

void GameFixture::Step(int frames) {
  for (int i = 0; i < frames && runtime_; ++i) {
    // Taken out before the frame runs, so each release follows exactly one frame. After a Tap,
    // Step(3) runs one frame with the pointer down and two with it up.
    std::vector<Release> releases = std::move(after_next_frame_);
    after_next_frame_.clear();
    runtime_->Frame(1.0f / 60.0f);
    ++frame_;
    for (const Release& r : releases) {
      // KeyCode::NONE marks a pointer release; with any other code the position is unused.
      if (r.key != engine::KeyCode::NONE) runtime_->GetInput().KeyUp(r.key);
      else runtime_->GetInput().PointerUp(0, r.position);
    }
  }
}

int GameFixture::AdvanceSeconds(float seconds) {
  if (!runtime_) return 0;
  // Ending a microsecond early keeps a sum of 1/60 s steps that rounds just below the target from
  // costing one more frame: 0.5 s takes 30 frames, not 31. Zero or negative seconds run none.
  const double end = runtime_->GetClock().UnscaledTime + double(seconds) - 1e-6;
  int frames = 0;
  while (runtime_ && runtime_->GetClock().UnscaledTime < end) {
    Step();
    ++frames;
  }
  return frames;
}

void GameFixture::Tap(float x, float y) {
  if (!runtime_) return;
  runtime_->GetInput().PointerDown(0, {x, y});
  after_next_frame_.push_back({{x, y}, engine::KeyCode::NONE});
}

// At the default 540 x 960 this is (270, 480).
void GameFixture::TapCentre() { Tap(options_.width / 2.0f, options_.height / 2.0f); }

void GameFixture::PressKey(engine::KeyCode key) {
  if (!runtime_) return;
  runtime_->GetInput().KeyDown(key);
  after_next_frame_.push_back({{}, key});
}

}  // namespace Brannoc
