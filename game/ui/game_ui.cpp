/*
 * Switches the parts of the HUD on and off and passes clicks and values on to them. Init stores
 * the callbacks, binds the buttons and subscribes to the game's PointsChangedEvent; from then on a
 * change of points reaches PointsChanged, which updates the label and animates it. OnDestroy ends
 * that subscription. References are tested for null before use, so a part that isn't set is
 * skipped and the rest still works.
 */
#include "game/ui/game_ui.h"

#include <string>

#include "engine/scene/field_codec.h"
#include "engine/tween/punch_tweens.h"
#include "engine/tween/tweens.h"
#include "game/core/game.h"
#include "game/ui/ui_manager.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(GameUI) {
  r.Field("SettingsButton", &GameUI::SettingsButton);
  r.Field("HighScoreButton", &GameUI::HighScoreButton);
  r.Field("ProgressSlider", &GameUI::ProgressSlider);
  r.Field("ClickToStartOverlay", &GameUI::ClickToStartOverlay);
  r.Field("ClickToJumpOverlay", &GameUI::ClickToJumpOverlay);
  r.Field("LevelPacksCollection", &GameUI::LevelPacksCollection);
  r.Field("StartMenuButtons", &GameUI::StartMenuButtons);
  r.Field("PanelsContainer", &GameUI::PanelsContainer);
  r.Field("ColorChanger", &GameUI::ColorChanger);
  r.Field("PointsContainer", &GameUI::PointsContainer);
  r.Field("NumPointsLabel", &GameUI::NumPointsLabel);
  r.Field("BestScoreContainer", &GameUI::BestScoreContainer);
  r.Field("BestScoreLabel", &GameUI::BestScoreLabel);
  r.Field("BackButton", &GameUI::BackButton);
  r.Field("ResetCameraButton", &GameUI::ResetCameraButton);
}

namespace {
// Looked up at each click instead of being kept, so a click does nothing while there is no game or
// no UI manager.
UIManager* TheUI() { return Game::Exist() ? Game::Instance()->UI.Get() : nullptr; }

// These two overloads take null, which lets callers pass the result of Get straight in. The
// component form toggles the whole object the component sits on.
void SetActive(engine::Object* o, bool active) {
  if (o) o->SetActive(active);
}
void SetActive(engine::Component* c, bool active) {
  if (c) c->GetObject().SetActive(active);
}
}  // namespace

void GameUI::Init(std::function<void()> OnBackCallback, std::function<void()> OverlayClickCallback) {
  if (engine::Button* b = SettingsButton.Get()) b->OnClick.Add([] {
      if (UIManager* ui = TheUI()) ui->ShowSettingsPanel();
    });
  if (engine::Button* b = HighScoreButton.Get()) b->OnClick.Add([] {
      if (UIManager* ui = TheUI()) ui->ShowHighScorePanel();
    });
  if (LevelPacksCollectionUI* browser = LevelPacksCollection.Get()) browser->Init();
  // Kept in a member because the back button's handler outlives this call and reads it at each
  // click.
  on_back_ = std::move(OnBackCallback);
  if (engine::Button* b = BackButton.Get()) b->OnClick.Add([this] {
      if (on_back_) on_back_();
    });
  // The orbit camera (its MoveToStartValues) comes with the orbit camera; the button hides itself.
  if (engine::Button* b = ResetCameraButton.Get()) b->OnClick.Add([this] { SetActive(ResetCameraButton.Get(), false); });
  // The callback moves into the overlay; the HUD keeps no copy.
  if (Brannoc::ClickToStartOverlay* overlay = ClickToStartOverlay.Get()) overlay->ClickCallback = std::move(OverlayClickCallback);
  // The flag keeps a repeated Init from adding the points handler twice, which would run
  // PointsChanged twice for one change.
  if (Game::Exist() && !subscribed_) {
    points_changed_ = Game::Instance()->PointsChangedEvent.Add([this](int points) { PointsChanged(points); });
    subscribed_ = true;
  }
}

void GameUI::OnDestroy() {
  // The handler captures this, so it must leave the event before the HUD is gone, or the next
  // change of points would call into a destroyed object. If the game went first, there is no event
  // left to touch.
  if (subscribed_ && Game::Exist()) Game::Instance()->PointsChangedEvent.Remove(points_changed_);
  subscribed_ = false;
}

void GameUI::ShowOnlyStartUI() {
  SetActive(ResetCameraButton.Get(), false);
  SetActive(BackButton.Get(), false);
  SetActive(PointsContainer.Get(), false);
  SetActive(ProgressSlider.Get(), false);
  SetActive(ClickToJumpOverlay.Get(), false);
  SetActive(BestScoreContainer.Get(), true);
  SetActive(StartMenuButtons.Get(), true);
  if (Brannoc::ClickToStartOverlay* overlay = ClickToStartOverlay.Get()) overlay->Show();
  if (LevelPacksCollectionUI* browser = LevelPacksCollection.Get(); browser && Game::Exist()) {
    // The browser is switched on before its routine starts. The routine itself is started on the
    // HUD, not on the browser.
    browser->GetObject().SetActive(true);
    StartRoutine(browser->SetCurrentLevel(Game::Instance()->CurrentLevelPackPlaying(), Game::Instance()->CurrentLevelPlaying()));
  }
}

// Changes only the parts named here; the two tap overlays and the camera button stay as they are.
void GameUI::ShowOnlyInGameUI(engine::Color ObstaclesColor) {
  SetActive(BackButton.Get(), true);
  SetActive(ProgressSlider.Get(), true);
  SetActive(PointsContainer.Get(), true);
  SetActive(BestScoreContainer.Get(), false);
  SetActive(StartMenuButtons.Get(), false);
  SetActive(LevelPacksCollection.Get(), false);
  if (Brannoc::ProgressSlider* progress = ProgressSlider.Get()) progress->SetColor(ObstaclesColor);
}

void GameUI::SetLevel(int Level) {
  if (Brannoc::ProgressSlider* progress = ProgressSlider.Get()) {
    progress->SetCurrentlevel(Level);
    progress->SetNextlevel(Level + 1);
  }
}

// Empties the bar only; the level numbers and the points keep their values.
void GameUI::ResetForLevel() {
  if (Brannoc::ProgressSlider* progress = ProgressSlider.Get()) progress->SetValue(0);
}

void GameUI::SetPoints(int NumPoints) {
  if (engine::Text* label = NumPointsLabel.Get()) label->SetText(std::to_string(NumPoints));
}

// SetPoints changes the text alone, which suits a plain reset; this handler adds the punch for a
// change during play.
void GameUI::PointsChanged(int NumPoints) {
  SetPoints(NumPoints);
  if (engine::Text* label = NumPointsLabel.Get()) {
    // A punch still running ends on its rest scale first, so quick gains never grow the label.
    engine::Tweens::KillTweensOf(&label->GetTransform(), true);
    engine::Tweens::PunchScale(label->GetTransform(), engine::Vector3(0.3f, 0.3f, 0), 0.3f, 1, 1);
  }
}

void GameUI::SetBestScore(int val, bool isShow) {
  // Values of 0 and below change nothing: SetBestScore(0, true) neither opens the container nor
  // overwrites a score shown earlier.
  if (val <= 0) return;
  // With isShow false the label still gets the new value, but a hidden container stays hidden.
  if (isShow)
    if (engine::Object* container = BestScoreContainer.Get(); container && !container->ActiveSelf()) container->SetActive(true);
  if (engine::Text* label = BestScoreLabel.Get()) label->SetText(std::to_string(val));
}

void GameUI::StartNextLevelFillAnim() {
  if (Brannoc::ProgressSlider* progress = ProgressSlider.Get()) progress->StartNextLevelFillAnim();
}

void GameUI::ChangeUIColors(engine::Color RoadColor, bool InstantChange) {
  if (Brannoc::ColorChanger* changer = ColorChanger.Get()) changer->ChangeColors(RoadColor, InstantChange);
}

}  // namespace Brannoc
