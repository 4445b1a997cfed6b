// DownloadBundlesPanel: asks whether to download the named bundles, then shows the download's
// progress ("Downloading 45" and a bar) with a stop button.
//
//   ui->ShowDownloadPopupPanel({"pack_3"});
//
// Yes checks the internet first (ServerManager::Ping): without it the no-internet notice opens
// over this panel. The download itself is the assets manager's; the progress comes from its
// bundle download handler.
#pragma once

#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/ui/base_panel.h"

namespace Brannoc {

class DownloadBundlesPanel : public BasePanel {
  BRANNOC_COMPONENT(DownloadBundlesPanel)
 public:
  engine::Ref<engine::Text> packNameLabel;
  engine::Ref<engine::Text> questionLabel;
  engine::Ref<engine::Text> percentageLabel;
  engine::Ref<engine::Slider> downloadSlider;
  engine::Ref<engine::Button> yesButton;
  engine::Ref<engine::Button> noButton;
  engine::Ref<engine::Button> stopDownloadButton;
  std::vector<std::string> BundleUIDs;

  void Init(const std::vector<std::string>& UIDsList);
  void OnYesClick();
  void DownloadAfterPing(bool isHasInternet);
  void OnDownloadProgress(float progress);
  void OnDownloadComplete();
  void OnStopDownloadClick();
  void OnNoClick();
  void OnDestroy() override;

 private:
  void StopListening();
  engine::EventHandle progress_listener_{};
  bool listening_ = false;
};

}  // namespace Brannoc
