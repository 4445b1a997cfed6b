// AdNetworkComp: the wrapper around the ad-mediation service: one interstitial and one rewarded ad
// kept loaded, the banner, and the service's notifications turned into three callback lists.
// This build has no ad service: no ad is ever ready, ShowInterstitial answers false, ShowRewarded
// and the banner do nothing, and the callback lists are raised only by ForceInterStitialDismissed.
#pragma once

#include <string>

#include "engine/event/event.h"
#include "engine/scene/component.h"

namespace Brannoc {

class AdNetworkComp : public engine::Component {
  BRANNOC_COMPONENT(AdNetworkComp)
 public:
  engine::Event<const std::string&> onRewardedDismissedEvent;  // a rewarded ad was closed (placement)
  engine::Event<const std::string&> onFinishRewardedEvent;     // a rewarded ad granted its reward (placement)
  engine::Event<> onInterDismissedEvent;                       // an interstitial was closed
  std::string Placement;                                       // placement of the rewarded ad shown last

  void Init();
  bool IsReady(const std::string& type) const;
  bool ShowInterstitial();
  void ShowRewarded(const std::string& placement);
  void ShowBanner();
  void HideBanner();
  void ForceInterStitialDismissed() { onInterDismissedEvent.Invoke(); }
  bool BannerShown() const { return banner_shown_; }

 private:
  bool banner_shown_ = false;
};

}  // namespace Brannoc
