/*
 * Asks whether to download a list of bundles, then shows the progress until the load ends or is
 * stopped. Init comes first, as it stores the ids and connects the buttons. Yes goes through a
 * server ping to DownloadAfterPing, which swaps the question for the progress widgets, subscribes
 * to progress and starts the load. Completion, stopping and destruction all end the subscription
 * through StopListening.
 */
#include "game/ui/download_bundles_panel.h"

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "game/content/asset_bundles_download_handler.h"
#include "game/content/assets_manager.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"
#include "game/ui/base_panel_fields.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(DownloadBundlesPanel) {
  DescribeBasePanelFields(r);
  r.Field("packNameLabel", &DownloadBundlesPanel::packNameLabel);
  r.Field("questionLabel", &DownloadBundlesPanel::questionLabel);
  r.Field("percentageLabel", &DownloadBundlesPanel::percentageLabel);
  r.Field("downloadSlider", &DownloadBundlesPanel::downloadSlider);
  r.Field("yesButton", &DownloadBundlesPanel::yesButton);
  r.Field("noButton", &DownloadBundlesPanel::noButton);
  r.Field("stopDownloadButton", &DownloadBundlesPanel::stopDownloadButton);
}

namespace {

Game* TheGame() { return Game::Exist() ? Game::Instance() : nullptr; }
AssetsManager* Assets() {
  Game* game = TheGame();
  return game ? game->AssetsManager.Get() : nullptr;
}

// Accepts null, so callers can pass references that may be unset.
void SetShown(engine::Component* c, bool shown) {
  if (c) c->GetObject().SetActive(shown);
}

}  // namespace

void DownloadBundlesPanel::Init(const std::vector<std::string>& UIDsList) {
  BundleUIDs = UIDsList;
  if (engine::Text* label = packNameLabel.Get()) label->SetText(UISupport::Translate("SID_DOWNLOAD"));
  if (engine::Button* b = yesButton.Get()) b->OnClick.Add(this, [this] { OnYesClick(); });
  if (engine::Button* b = noButton.Get()) b->OnClick.Add(this, [this] { OnNoClick(); });
  if (engine::Button* b = stopDownloadButton.Get()) b->OnClick.Add(this, [this] { OnStopDownloadClick(); });
  if (engine::Button* close = CloseButton.Get()) close->OnClick.Add(this, [this] { Close(); });
  // Only the question is visible at first; DownloadAfterPing reverses this.
  SetShown(stopDownloadButton.Get(), false);
  SetShown(downloadSlider.Get(), false);
  SetShown(percentageLabel.Get(), false);
}

void DownloadBundlesPanel::OnYesClick() {
  Game* game = TheGame();
  ServerManager* server = game ? game->ServerManager.Get() : nullptr;
  // No server manager counts as being offline.
  if (!server) {
    DownloadAfterPing(false);
    return;
  }
  // The answer may come after the panel has been destroyed, so the callback holds a Ref and checks
  // it instead of capturing this.
  StartRoutine(server->Ping([self = engine::Ref<DownloadBundlesPanel>(this)](bool online) {
    if (DownloadBundlesPanel* panel = self.Get()) panel->DownloadAfterPing(online);
  }));
}

void DownloadBundlesPanel::DownloadAfterPing(bool isHasInternet) {
  if (!isHasInternet) {
    if (Game* game = TheGame())
      if (UIManager* ui = game->UI.Get()) ui->ShowNoInternetPanel();
    // The question and its buttons are untouched, so the player can press Yes again.
    return;
  }
  SetShown(questionLabel.Get(), false);
  SetShown(yesButton.Get(), false);
  SetShown(noButton.Get(), false);
  SetShown(stopDownloadButton.Get(), true);
  SetShown(downloadSlider.Get(), true);
  SetShown(percentageLabel.Get(), true);
  // Puts the label and slider at zero before the first progress event arrives.
  OnDownloadProgress(0);
  AssetsManager* assets = Assets();
  if (AssetBundlesDownloadHandler* handler = assets ? assets->ABDownloadHandler() : nullptr) {
    // Subscribed before the load starts, so progress or completion reported from within
    // LoadNewBundles is handled as well.
    progress_listener_ = handler->downloadProgressEvent.Add(this, [this](float p) { OnDownloadProgress(p); });
    listening_ = true;
  }
  // With nothing to load from, the panel treats the download as finished and closes.
  if (!assets) {
    OnDownloadComplete();
    return;
  }
  engine::Ref<DownloadBundlesPanel> self = this;
  assets->LoadNewBundles(BundleUIDs, [self] {
    if (DownloadBundlesPanel* panel = self.Get()) panel->OnDownloadComplete();
  });
}

void DownloadBundlesPanel::OnDownloadProgress(float progress) {
  // Progress is a fraction and the percentage is cut, not rounded: 0.379 shows as 37, and 100
  // appears only when the load is complete.
  const int percent = int(progress * 100);
  if (engine::Text* label = percentageLabel.Get())
    label->SetText(UISupport::Translate("SID_DOWNLOADING") + " " + std::to_string(percent));
  // Set without notifying, so the slider's change listeners do not take this for user input.
  if (engine::Slider* slider = downloadSlider.Get()) slider->SetValueWithoutNotify(progress);
}

void DownloadBundlesPanel::OnDownloadComplete() {
  StopListening();
  Close();
}

void DownloadBundlesPanel::OnStopDownloadClick() {
  AssetsManager* assets = Assets();
  // If the completion callback still arrives after a stop, it does no harm: StopListening has
  // nothing left to remove and BasePanel::Close ignores a second call.
  if (assets) (void)assets->StopLoadBundles();
  StopListening();
  Close();
}

void DownloadBundlesPanel::OnNoClick() { Close(); }

void DownloadBundlesPanel::OnDestroy() { StopListening(); }

void DownloadBundlesPanel::StopListening() {
  // Makes repeated calls harmless: OnDestroy comes here again after a completed or stopped
  // download.
  if (!listening_) return;
  listening_ = false;
  AssetsManager* assets = Assets();
  // The manager or its handler may already be gone when the panel is destroyed; then there is no
  // event to unsubscribe from.
  if (AssetBundlesDownloadHandler* handler = assets ? assets->ABDownloadHandler() : nullptr)
    handler->downloadProgressEvent.Remove(progress_listener_);
}

}  // namespace Brannoc
