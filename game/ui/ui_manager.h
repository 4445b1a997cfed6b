// UIManager: the stack of modal panels, the main canvas and its safe-area holder, the main
// scene's loading cover, and the delayed show routines of the result panels.
//
//   UIManager* ui = Game::Instance()->UI.Get();
//   ui->SetGameSceneUI(hud->PanelsContainer.Get());       // the level controller, at its Init
//   ui->OnPanelShownEvent.Add([](int open) { ... });       // how many panels are open now
//   ui->ShowInfoPanel("Saved");                            // from the template "InfoPanel"
//   ui->CloseTopPanel();                                   // ignored while the top one fades in
//   StartRoutine(ui->ShowGameOverPanel(0.4f, on_tap, on_revive, 0.8f));   // on the caller
//
// Panels come from templates of the "general" bundle (AssetsManager::GetGeneralTemplate); the
// panel templates there are stored as "ui_" + the panel's name ("ui_GameOverPanel"). A missing
// template shows nothing, without a message. Stacked panels (BasePanel) enter Panels; the
// game-over and finish panels do not, and destroy themselves.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/template.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "game/ui/base_panel.h"
#include "game/ui/loader_between.h"

namespace Brannoc {

class UIManager : public engine::Component {
  BRANNOC_COMPONENT(UIManager)
 public:
  // How the panel templates are named in the "general" bundle: this prefix and the panel's name.
  static constexpr const char* TEMPLATE_PREFIX = "ui_";

  std::vector<engine::Ref<BasePanel>> Panels;  // open panels, the top one last
  engine::Ref<engine::Transform> PanelsContainer;
  engine::Ref<Brannoc::LoaderBetween> LoaderBetween;
  engine::Event<int> OnPanelShownEvent;   // the number of open panels after one was added
  engine::Event<int> OnPanelHiddenEvent;  // the number of open panels after one was removed

  void Init();
  void ResetCanvasAndSafeArea();
  void SetGameSceneUI(engine::Transform* PContainer);

  // The canvas of the object tagged "MainCanvas" (cached); null when there is none.
  engine::Canvas* MainCanvas();
  // The first safe-area holder (engine::SafeAreaFitter) under the main canvas; null when none.
  engine::Transform* SafeArea();
  // The safe-area holder's height times the main canvas's vertical scale: the touch area's
  // height in pixels; the screen height without a holder.
  float GetSafeAreaHeight();

  bool IsSomePanelOpened() const;
  void CloseTopPanel();

  void ShowSettingsPanel();
  void ShowHighScorePanel();
  // Under PanelsContainer; the yes answer saves the profile and quits (Game::CloseGame).
  void ShowExitPanel();
  // Under the main canvas (it shows in the loading scene); `AcceptCallback` runs on acceptance.
  void ShowTermsPanel(std::function<void()> AcceptCallback);
  void ShowEnterNamePanel();
  // The download dialog for the named bundles (a pack's bundles not loaded yet).
  void ShowDownloadPopupPanel(const std::vector<std::string>& PackUIDsList);
  void ShowInfoPanel(const std::string& text);
  void ShowNoInternetPanel();
  void ShowNoAdsPanel();

  // Delayed shows, started by the caller on its own component (so they end with it). The first
  // two always wait at least one frame; ShowRateUsPanel(0) shows in the same frame.
  engine::Routine ShowFinishPanelWithDelay(std::function<void()> ClickCallback, float DelayBefore);
  engine::Routine ShowGameOverPanel(float Progress, std::function<void()> ClickCallback, std::function<void()> OnReviveClick,
                                    float DelayBefore);
  engine::Routine ShowRateUsPanel(float DelayBeforeSec);

  // The template "ui_" + name from the general bundle, or null.
  std::shared_ptr<engine::Template> FindTemplate(const std::string& name) const;
  // The main canvas's transform (the parent of the panels made under the canvas); null when none.
  engine::Transform* MainCanvasTransform();

 private:
  void AddPanel(BasePanel* P);
  void OnPanelClosingFinish(BasePanel* P);
  // The common steps of an immediate show: template, copy under `parent`, AddPanel, init, close
  // callbacks, Show. Returns the panel, or null when nothing was shown.
  BasePanel* ShowStackedPanel(const std::string& name, engine::Transform* parent, const std::function<void(BasePanel&)>& init);

  engine::Ref<engine::Canvas> _mainCanvas;
  engine::Ref<engine::Transform> _safeArea;
  bool initialized_ = false;
};

}  // namespace Brannoc
