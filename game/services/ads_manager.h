// AdsManager: when an ad may play (pacing by completed levels and seconds between ads), and the
// reports of every availability check and start to analytics.
//
//   bool shown = Game::Instance()->AdsManager->PlayRewardedAd(has_internet, AdsManager::REVIVE);
//
// When no ad is ready (the service is still loading, failed, or is off), AdIsReady reports
// "not_available" and answers false, so PlayRewardedAd and PlayRestartInters answer false and the
// flow goes on without an ad.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/services/ad_network_comp.h"

namespace Brannoc {

class AdsManager : public engine::Component {
  BRANNOC_COMPONENT(AdsManager)
 public:
  static constexpr const char* BANNER = "banner";
  static constexpr const char* REWARDED = "rewarded";
  static constexpr const char* INTERSTITIAL = "interstitial";
  static constexpr const char* DISMISSED = "canceled";
  static constexpr const char* WATCHED = "watched";
  static constexpr const char* NEXT_LEVEL = "next_level";
  static constexpr const char* REVIVE = "revive";
  static constexpr const char* RESTART_LEVEL = "restart_level";

  int16_t bannerShowLevel = -1;
  engine::Ref<AdNetworkComp> AdNetwork;
  bool BannerExists = false;
  int32_t BetweenInterAds = 0;
  int32_t BetweenRewardedAds = 0;
  float LastPlayedInter = 0;
  float LastPlayedRewardedAd = 0;
  int16_t AdsFreeAmount = -1;

  using PlacementHandler = std::function<void(const std::string&)>;
  using PlainHandler = std::function<void()>;

  void Awake() override;
  void OnDestroy() override;
  void OnSceneLoaded(const std::string& scene);
  void ShowBanner();
  void HideBanner();
  // Adds (or, with toSubscribe false, removes) the level controller's three handlers; the handles
  // of the last subscription are kept for the removal.
  void SubscribeToEvents(PlacementHandler OnFinishReardedAds, PlainHandler OnInterDismissed, PlacementHandler OnReward,
                         bool toSubscribe);
  bool CanPlayNextLevelRewardeds() const;
  bool CanPlayRestartInters() const;
  bool AdIsReady(const std::string& adType, const std::string& placement, bool hasInternet);
  bool PlayRewardedAd(bool HasInternet, const std::string& Placement);
  bool PlayRestartInters(bool HasInternet);
  void ShowRewardedAd(const std::string& placement, bool connection);
  void ShowInterstitial(const std::string& placement, bool connection);

 private:
  bool CanPlayAds() const;
  void InitAdNetwork();
  engine::EventHandle scene_loaded_ = 0;
  engine::EventHandle rewarded_dismissed_ = 0, inter_dismissed_ = 0, reward_ = 0;
};

}  // namespace Brannoc
