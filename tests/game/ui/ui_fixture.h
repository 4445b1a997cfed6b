// The interface tests' fixture: the real engine headless (540 x 960, 1/60 s frames) with the game
// manager and its real managers, brought up the way the start-up does it for the interface (local
// settings, English translations, the package's bundles, UIManager::Init, a new profile), and the
// HUD made from the general bundle's template "ui_GameUI" in the test's own scene.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/content/locale_manager.h"
#include "game/core/game.h"
#include "game/scenes/loading_scene.h"
#include "game/ui/game_ui.h"
#include "game/ui/ui_manager.h"

namespace Brannoc {

// The interface's part of the start-up, run as a routine of the game manager.
inline engine::Routine UiStartUp(Game* game, std::shared_ptr<bool> done) {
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

class UiTest : public ::testing::Test {
 protected:
  explicit UiTest(engine::HeadlessOptions options = WithEnglish()) : run_(options) {
    game_ = CreateGameWithManagers();
    auto done = std::make_shared<bool>(false);
    game_->StartRoutine(UiStartUp(game_, done));
    EXPECT_TRUE(run_.StepUntil([done] { return *done; }, 600)) << "the managers did not come up";
    ui_ = game_->UI.Get();
    EXPECT_NE(ui_, nullptr);
  }

  static engine::HeadlessOptions WithEnglish() {
    engine::HeadlessOptions o;
    o.Lang = "en";
    return o;
  }

  // The HUD from its template, handed to the UI manager as the level controller does.
  GameUI* MakeHud() {
    auto t = ui_ ? ui_->FindTemplate("GameUI") : nullptr;
    EXPECT_TRUE(t) << "the general bundle has no ui_GameUI";
    if (!t) return nullptr;
    engine::Object* o = engine::Instantiate(*t);
    GameUI* hud = o->GetComponent<GameUI>();
    EXPECT_NE(hud, nullptr);
    if (!hud) return nullptr;
    ui_->SetGameSceneUI(hud->PanelsContainer.Get());
    // The cover comes up shown; the level controller's start fades it out (0.5 s).
    if (LoaderBetween* loader = ui_->LoaderBetween.Get()) {
      hud->StartRoutine(loader->Hide());
      Seconds(0.55f);
    }
    return hud;
  }

  // The centre of an element on the screen, in pixels from the bottom-left corner.
  static engine::Vector2 CentreOf(engine::Component& c) {
    engine::Rect r = c.GetObject().GetComponent<engine::RectTransform>()->ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  static std::string TextOf(engine::Text* t) { return t ? t->GetText() : std::string("<no text>"); }

  // A tap through the engine's input: down before the next frame, up before the one after.
  void Tap(engine::Vector2 p) {
    run_.PointerDown(p);
    run_.Step();
    run_.PointerUp(p);
    run_.Step();
  }
  void Step(int frames = 1) { run_.Step(frames); }
  // Frames for `seconds`, at 1/60 s each, rounded to the nearest frame.
  void Seconds(float seconds) { run_.Step(int(seconds * 60 + 0.5f)); }

  engine::HeadlessRunner run_;
  Game* game_ = nullptr;
  UIManager* ui_ = nullptr;
};

}  // namespace Brannoc
