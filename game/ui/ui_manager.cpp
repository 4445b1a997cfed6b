/*
 * Builds panels from templates and keeps the open ones in Panels, a stack with the newest at the
 * back. ShowStackedPanel copies a template, pushes the copy, fills it, hooks up its closing and
 * shows it. A panel that has closed comes back through OnPanelClosingFinish, which takes it off
 * the stack and destroys it. The finish and game-over panels stay outside the stack, so
 * IsSomePanelOpened and CloseTopPanel do not see them. The canvas and the safe area are cached
 * references, looked up again once they are empty.
 */
#include "game/ui/ui_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area_fitter.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/ui/download_bundles_panel.h"
#include "game/ui/enter_name_panel.h"
#include "game/ui/exit_panel.h"
#include "game/ui/finish_panel.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/high_score_panel.h"
#include "game/ui/info_panel.h"
#include "game/ui/rate_us_panel.h"
#include "game/ui/settings_panel.h"
#include "game/ui/terms_panel.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(UIManager) {
  r.Field("PanelsContainer", &UIManager::PanelsContainer);
  r.Field("LoaderBetween", &UIManager::LoaderBetween);
}

namespace {
constexpr const char* kNoAdsText = "No Ads available right now";
}  // namespace

void UIManager::Init() {
  // Forgets the panels without destroying them or telling the listeners.
  Panels.clear();
  initialized_ = true;
}

void UIManager::ResetCanvasAndSafeArea() {
  // Makes the next MainCanvas call search by tag again, as is needed when another scene brings its
  // own canvas.
  _mainCanvas.Reset();
  _safeArea.Reset();
}

void UIManager::SetGameSceneUI(engine::Transform* PContainer) {
  PanelsContainer = PContainer;
  LoaderBetween = engine::FindObjectOfType<Brannoc::LoaderBetween>(true);
}

engine::Canvas* UIManager::MainCanvas() {
  if (engine::Canvas* cached = _mainCanvas.Get()) return cached;
  engine::Object* tagged = engine::Object::FindWithTag(Constants::Tags::MainCanvas);
  engine::Canvas* canvas = tagged ? tagged->GetComponent<engine::Canvas>() : nullptr;
  _mainCanvas = canvas;
  if (canvas) {
    if (auto* holder = canvas->GetComponentInChildren<engine::SafeAreaFitter>(true)) _safeArea = &holder->GetTransform();
  }
  return canvas;
}

engine::Transform* UIManager::SafeArea() {
  // MainCanvas fills _safeArea only when it looks the canvas up anew; with a cached canvas, this
  // second search is what finds the holder.
  if (!_safeArea)
    if (engine::Canvas* canvas = MainCanvas())
      if (auto* holder = canvas->GetComponentInChildren<engine::SafeAreaFitter>(true)) _safeArea = &holder->GetTransform();
  return _safeArea.Get();
}

// The holder's height is in canvas units, and the canvas scale brings it to the screen's: 2000 at
// a scale of 0.5 gives 1000. Without a holder the whole screen height is the answer.
float UIManager::GetSafeAreaHeight() {
  engine::Transform* holder = SafeArea();
  auto* rect = holder ? holder->GetObject().GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return float(engine::Screen::Height());
  float scale = 1;
  if (engine::Canvas* canvas = MainCanvas())
    if (auto* canvas_rect = canvas->GetComponent<engine::RectTransform>()) scale = canvas_rect->LocalScale().y;
  return rect->Height() * scale;
}

// A panel destroyed with its scene (the terms panel still fading out when "Loading" ends) leaves an
// empty reference behind; it is not open, and counted it would keep the hero blocked for good.
bool UIManager::IsSomePanelOpened() const {
  return std::any_of(Panels.begin(), Panels.end(), [](const engine::Ref<BasePanel>& p) { return bool(p); });
}

void UIManager::CloseTopPanel() {
  // Panels destroyed from outside leave empty references behind; they are no longer open.
  while (!Panels.empty() && !Panels.back()) Panels.pop_back();
  if (Panels.empty()) return;
  // Close only starts the closing; the entry stays in Panels until OnPanelClosingFinish is called
  // back.
  Panels.back()->Close();
}

void UIManager::AddPanel(BasePanel* P) {
  std::erase_if(Panels, [](const engine::Ref<BasePanel>& p) { return !p; });  // destroyed from outside
  Panels.emplace_back(P);
  // Listeners get the number of open panels with the new one counted in, before it is filled or
  // shown.
  OnPanelShownEvent.Invoke(int(Panels.size()));
}

void UIManager::OnPanelClosingFinish(BasePanel* P) {
  auto it = std::find_if(Panels.begin(), Panels.end(), [P](const engine::Ref<BasePanel>& r) { return r.Get() == P; });
  // Taken off the stack before the event, so listeners get the count without this panel: closing
  // one of two reports 1.
  if (it != Panels.end()) Panels.erase(it);
  std::erase_if(Panels, [](const engine::Ref<BasePanel>& p) { return !p; });  // destroyed from outside
  if (P) engine::Destroy(&P->GetObject());
  OnPanelHiddenEvent.Invoke(int(Panels.size()));
}

std::shared_ptr<engine::Template> UIManager::FindTemplate(const std::string& name) const {
  return UISupport::GeneralTemplate(std::string(TEMPLATE_PREFIX) + name);
}

engine::Transform* UIManager::MainCanvasTransform() {
  engine::Canvas* canvas = MainCanvas();
  return canvas ? &canvas->GetTransform() : nullptr;
}

// Returns the panel shown, or null when the template, the parent or the panel component is
// missing; nothing has been pushed then. The init function is called before this method returns
// and is not kept, so callers may capture their arguments by reference.
BasePanel* UIManager::ShowStackedPanel(const std::string& name, engine::Transform* parent,
                                       const std::function<void(BasePanel&)>& init) {
  std::shared_ptr<engine::Template> t = FindTemplate(name);
  if (!t || !t->Valid() || !parent) return nullptr;
  engine::Object* copy = engine::Instantiate(*t, parent);
  BasePanel* panel = copy ? copy->GetComponent<BasePanel>() : nullptr;
  if (!panel) {
    // A template without its panel component at the root cannot be stacked or closed.
    if (copy) engine::Destroy(copy);
    engine::Log::Error("[ERROR] The template " + std::string(TEMPLATE_PREFIX) + name + " has no panel component at its root");
    return nullptr;
  }
  AddPanel(panel);
  // Filled and hooked up before Show, so the panel appears with its content and can already report
  // its closing.
  if (init) init(*panel);
  panel->InitCloseCallbacks(nullptr, [this](BasePanel* p) { OnPanelClosingFinish(p); });
  panel->Show();
  return panel;
}

namespace {
// The Init() of a panel class that takes no arguments, when the copy is of that class.
template <class P>
std::function<void(BasePanel&)> InitOf() {
  // A copy of another class skips Init here but is still shown.
  return [](BasePanel& panel) {
    if (auto* p = dynamic_cast<P*>(&panel)) p->Init();
  };
}
}  // namespace

void UIManager::ShowSettingsPanel() {
  ShowStackedPanel("SettingsPanel", PanelsContainer.Get(), InitOf<SettingsPanel>());
}

void UIManager::ShowHighScorePanel() {
  ShowStackedPanel("HighScorePanel", MainCanvasTransform(), InitOf<HighScorePanel>());
}

void UIManager::ShowExitPanel() {
  ShowStackedPanel("ExitPanel", PanelsContainer.Get(), [](BasePanel& panel) {
    if (auto* exit = dynamic_cast<ExitPanel*>(&panel)) exit->Init([] {
        if (Game::Exist()) Game::Instance()->CloseGame();
      });
  });
}

// The parent is the main canvas, since the loading screen has one while PanelsContainer is handed
// in for the game scene. If the panel cannot be built, the callback is not run.
void UIManager::ShowTermsPanel(std::function<void()> AcceptCallback) {
  ShowStackedPanel("TermsPanel", MainCanvasTransform(), [&AcceptCallback](BasePanel& panel) {
    if (auto* terms = dynamic_cast<TermsPanel*>(&panel)) terms->Init(std::move(AcceptCallback));
  });
}

void UIManager::ShowEnterNamePanel() {
  ShowStackedPanel("EnterNamePanel", MainCanvasTransform(), InitOf<EnterNamePanel>());
}

void UIManager::ShowDownloadPopupPanel(const std::vector<std::string>& PackUIDsList) {
  ShowStackedPanel("DownloadBundlesPanel", PanelsContainer.Get(), [&PackUIDsList](BasePanel& panel) {
    if (auto* download = dynamic_cast<DownloadBundlesPanel*>(&panel)) download->Init(PackUIDsList);
  });
}

void UIManager::ShowInfoPanel(const std::string& text) {
  ShowStackedPanel("InfoPanel", PanelsContainer.Get(), [&text](BasePanel& panel) {
    if (auto* info = dynamic_cast<InfoPanel*>(&panel)) info->Init(text);
  });
}

void UIManager::ShowNoInternetPanel() { ShowInfoPanel(UISupport::Translate("SID_NO_INTERNET")); }

void UIManager::ShowNoAdsPanel() {
  // The same fixed text goes to the panel and to the log, without translation.
  ShowInfoPanel(kNoAdsText);
  engine::Log::Error(kNoAdsText);
}

// The arguments are taken by value because the routine goes on after its caller has returned; a
// reference could be dead after the wait.
engine::Routine UIManager::ShowFinishPanelWithDelay(std::function<void()> ClickCallback, float DelayBefore) {
  co_await engine::Seconds(DelayBefore);
  std::shared_ptr<engine::Template> t = FindTemplate("FinishPanel");
  engine::Transform* parent = PanelsContainer.Get();
  if (!t || !t->Valid() || !parent) co_return;
  engine::Object* copy = engine::Instantiate(*t, parent);
  auto* panel = copy ? copy->GetComponent<FinishPanel>() : nullptr;
  if (!panel) co_return;
  panel->ClickCallback = std::move(ClickCallback);
  panel->Show();
}

engine::Routine UIManager::ShowGameOverPanel(float Progress, std::function<void()> ClickCallback,
                                             std::function<void()> OnReviveClick, float DelayBefore) {
  co_await engine::Seconds(DelayBefore);
  // Template and container are looked up after the wait, so a container replaced meanwhile is the
  // one used.
  std::shared_ptr<engine::Template> t = FindTemplate("GameOverPanel");
  engine::Transform* parent = PanelsContainer.Get();
  if (!t || !t->Valid() || !parent) co_return;
  engine::Object* copy = engine::Instantiate(*t, parent);
  auto* panel = copy ? copy->GetComponent<GameOverPanel>() : nullptr;
  if (!panel) co_return;
  panel->Init(Progress, std::move(ClickCallback), std::move(OnReviveClick));
  panel->Show();
}

engine::Routine UIManager::ShowRateUsPanel(float DelayBeforeSec) {
  // A delay of 0 or less opens the panel without a wait, as the settings panel asks for.
  if (DelayBeforeSec > 0) co_await engine::Seconds(DelayBeforeSec);
  std::shared_ptr<engine::Template> t = FindTemplate("RateUsPanel");
  engine::Transform* parent = PanelsContainer.Get();
  if (!t || !t->Valid() || !parent) co_return;
  engine::Object* copy = engine::Instantiate(*t, parent);
  BasePanel* panel = copy ? copy->GetComponent<BasePanel>() : nullptr;
  if (!panel) co_return;
  // From here on the order is that of ShowStackedPanel: push, fill, hook up, show. The sound is
  // set before Show, so it is in place when the panel appears.
  AddPanel(panel);
  if (auto* rate = dynamic_cast<RateUsPanel*>(panel)) rate->Init();
  panel->InitCloseCallbacks(nullptr, [this](BasePanel* p) { OnPanelClosingFinish(p); });
  panel->SetAppearSound(SoundType::SHOW_UI);
  panel->Show();
}

}  // namespace Brannoc
