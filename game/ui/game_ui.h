// GameUI: the main scene's HUD. It switches between the start display (best score, menu buttons,
// the tap-to-start overlay) and the in-level display (points, progress bar, back button), and
// forwards the HUD's buttons. The level controller drives it; it holds no rules of its own.
//
//   hud->Init([this] { OnBackButtonClick(); }, [this] { OnOverlayClick(); });
//   hud->ShowOnlyStartUI();
//   hud->SetLevel(User->LevelTotal + 1);          // "3" on the bar, "4" for the next level
//   hud->ShowOnlyInGameUI(obstacles_color);
//   hud->SetPoints(12);  hud->SetBestScore(40, true);
//
// The HUD is the template "ui_GameUI" of the general bundle: the main canvas (tagged "MainCanvas")
// with this component at its root, the safe-area holder, PanelsContainer and the loading cover
// inside it, and the points pop-up (AddedUI) and the fever gauge (FeverUI) below it. The level
// pack browser, the orbit camera and the colour changer join in later; until then the steps that
// need them are skipped.
#pragma once

#include <functional>

#include "engine/core/math.h"
#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/ui/click_to_jump_overlay.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/level_packs_collection_ui.h"
#include "game/ui/progress_slider.h"
#include "game/visuals/color_changer.h"

namespace Brannoc {

class GameUI : public engine::Component {
  BRANNOC_COMPONENT(GameUI)
 public:
  engine::Ref<engine::Button> SettingsButton;
  engine::Ref<engine::Button> HighScoreButton;
  engine::Ref<Brannoc::ProgressSlider> ProgressSlider;
  engine::Ref<Brannoc::ClickToStartOverlay> ClickToStartOverlay;
  engine::Ref<Brannoc::ClickToJumpOverlay> ClickToJumpOverlay;
  engine::Ref<LevelPacksCollectionUI> LevelPacksCollection;
  engine::Ref<engine::Object> StartMenuButtons;
  engine::Ref<engine::Transform> PanelsContainer;
  engine::Ref<Brannoc::ColorChanger> ColorChanger;
  engine::Ref<engine::Object> PointsContainer;
  engine::Ref<engine::Text> NumPointsLabel;
  engine::Ref<engine::Object> BestScoreContainer;
  engine::Ref<engine::Text> BestScoreLabel;
  engine::Ref<engine::Button> BackButton;
  engine::Ref<engine::Button> ResetCameraButton;

  void Init(std::function<void()> OnBackCallback, std::function<void()> OverlayClickCallback);
  void ShowOnlyStartUI();
  void ShowOnlyInGameUI(engine::Color ObstaclesColor);
  void SetLevel(int Level);
  void ResetForLevel();
  void SetPoints(int NumPoints);
  void PointsChanged(int NumPoints);
  void SetBestScore(int val, bool isShow);
  void StartNextLevelFillAnim();
  // Follows the road colour through the interface's colour changer (nothing without one).
  void ChangeUIColors(engine::Color RoadColor, bool InstantChange);

  void OnDestroy() override;

 private:
  std::function<void()> on_back_;
  engine::EventHandle points_changed_ = 0;
  bool subscribed_ = false;
};

}  // namespace Brannoc
