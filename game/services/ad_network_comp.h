// AdNetworkComp: the wrapper around the ad-mediation service (engine::Ads::Service()): it starts
// the service with this build's key, keeps one interstitial and one rewarded ad loaded, reloads
// them after every close or failure, shows them and the banner, and turns the service's
// notifications into three callback lists that the level controller listens to.
//
//   network->Init();                                   // the ads load once the service is up
//   network->onInterDismissedEvent.Add([] { ... });    // the interstitial was closed
//   if (network->IsReady("rewarded")) network->ShowRewarded("revive");
//
// A shown ad that then fails to display does not leave the waiting flow stopped: after the
// reload the wrapper raises the closed event of that ad (an interstitial: onInterDismissedEvent;
// a rewarded ad: onRewardedDismissedEvent with its placement), as if the player had closed it.
// The key and the unit ids are settings of the build (the CMake cache, see the README).
#pragma once

#include <string>

#include "engine/event/event.h"
#include "engine/scene/component.h"

namespace engine {
class AdService;
struct AdInfo;
struct AdError;
}  // namespace engine

namespace Brannoc {

class AdNetworkComp : public engine::Component {
  BRANNOC_COMPONENT(AdNetworkComp)
 public:
  // Seconds before a failed load is tried again.
  static constexpr float kReloadDelay = 3;

  // The ad units of this application and its SDK key (fixed values of the build).
  std::string InterstitialID;
  std::string RewardedID;
  std::string BannerID;
  static const char* SdkKey();

  engine::Event<const std::string&> onRewardedDismissedEvent;  // a rewarded ad was closed (placement)
  engine::Event<const std::string&> onFinishRewardedEvent;     // a rewarded ad granted its reward (placement)
  engine::Event<> onInterDismissedEvent;                       // an interstitial was closed
  std::string Placement;                                       // placement of the rewarded ad shown last

  void Awake() override;
  void OnDestroy() override;

  void Init();
  void InitSDK();
  void OnAdNetworkInitialized();
  void InitializeRewardedAds();
  void InitializeInterstitialAds();
  void InitializeBannerAds();
  void LoadInterstitial();
  void LoadRewardedAd();

  bool ShowInterstitial();
  void ShowRewarded(const std::string& placement);
  bool IsReady(const std::string& type) const;
  void ShowBanner();
  void HideBanner();
  void ForceInterStitialDismissed() { onInterDismissedEvent.Invoke(); }
  // Gives the house ads one card per level pack: its name and text in the current language and
  // its obstacle colour. Called when the service is up and whenever the main scene loads.
  void UpdateCreatives();
  // A full-screen ad is on the screen (it takes the input, the back key included).
  static bool FullScreenAdShowing();

 private:
  engine::AdService& Service() const;
  void UnsubscribeAll();
  void OnInterstitialLoadFailed(const std::string& unit, const engine::AdError& error);
  void OnInterstitialDisplayFailed(const engine::AdInfo& ad, const engine::AdError& error);
  void OnInterstitialHidden(const engine::AdInfo& ad);
  void OnRewardedLoadFailed(const std::string& unit, const engine::AdError& error);
  void OnRewardedDisplayFailed(const engine::AdInfo& ad, const engine::AdError& error);
  void OnRewardedHidden(const engine::AdInfo& ad);
  void OnRewardReceived(const engine::AdInfo& ad);

  bool subscribed_ = false;
  // An ad asked for by ShowInterstitial / ShowRewarded whose close has not arrived yet.
  bool interstitial_shown_ = false;
  bool rewarded_shown_ = false;
};

}  // namespace Brannoc
