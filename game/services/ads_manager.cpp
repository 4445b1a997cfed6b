/*
 * Decides when ads may run and passes the permitted ones to the AdNetworkComp it adds to its own
 * object. Loading the main scene refreshes the house ads, tries the banner and copies the waiting
 * times from the settings. The CanPlay methods judge progress and elapsed time, while the Play
 * methods check only readiness, so a caller has to ask both. Each show stores its start time, from
 * which the next wait is measured, and availability and starts are reported to analytics when a
 * sender exists.
 */
#include "game/services/ads_manager.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/content/config_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/services/analytics_manager.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AdsManager) {
  r.Field("AdNetwork", &AdsManager::AdNetwork);
}

namespace {
std::shared_ptr<BrannocTypeDefs::Settings::AdSettings> CurrentAdSettings() {
  if (Game::Exist())
    if (const ConfigManager* config = Game::Instance()->ConfigManager.Get()) return config->GetAdSettings();
  // What the configuration manager answers when it has no general settings.
  auto fallback = std::make_shared<BrannocTypeDefs::Settings::AdSettings>();
  fallback->BannerFreeAmount = 1;
  fallback->AdsFreeAmount = 1;
  fallback->SecondsBetweenInterstitials = 20;
  fallback->SecondsBetweenRewardedAds = 20;
  return fallback;
}
// Null whenever a link of the chain is absent, so callers test the result and simply skip the
// report.
MetricsComp* Sender() {
  if (!Game::Exist()) return nullptr;
  AnalyticsManager* analytics = Game::Instance()->AnalyticsManager.Get();
  return analytics ? analytics->MetricsComp.Get() : nullptr;
}
}  // namespace

void AdsManager::Awake() {
  scene_loaded_ = engine::SceneManager::SceneLoaded().Add([this](const std::string& scene) { OnSceneLoaded(scene); });
  InitAdNetwork();
}

// The handler captures this manager, so it is removed by its stored handle before the object is
// gone.
void AdsManager::OnDestroy() { engine::SceneManager::SceneLoaded().Remove(scene_loaded_); }

void AdsManager::InitAdNetwork() {
  AdNetwork = GetObject().AddComponent<AdNetworkComp>();
  AdNetwork->Init();
}

void AdsManager::OnSceneLoaded(const std::string& scene) {
  if (scene != Constants::Scenes::MainScene) return;
  // By now the packs and the translations are loaded: the house ads show them.
  if (AdNetwork) AdNetwork->UpdateCreatives();
  ShowBanner();
  if (Game::Exist() && Game::Instance()->ConfigManager) {
    auto settings = Game::Instance()->ConfigManager->GetAdSettings();
    BetweenInterAds = settings->SecondsBetweenInterstitials;
    BetweenRewardedAds = settings->SecondsBetweenRewardedAds;
  }
}

void AdsManager::ShowBanner() {
  if (BannerExists) return;
  // A negative level means it is not fixed yet; once set from the settings it stays, whatever
  // later settings say. With a BannerFreeAmount of 1, CurrentLevel 0 shows no banner and level 1
  // does. Without a user the level counts as 0.
  if (bannerShowLevel < 0) bannerShowLevel = CurrentAdSettings()->BannerFreeAmount;
  const int level = Game::Exist() && Game::Instance()->User ? Game::Instance()->User->CurrentLevel : 0;
  if (level < bannerShowLevel) return;
  if (AdNetwork) AdNetwork->ShowBanner();
  BannerExists = true;
}

void AdsManager::HideBanner() {
  if (AdNetwork) AdNetwork->HideBanner();
}

// AdsFreeAmount is refreshed on both paths, even without an ad network, and CanPlayAds depends on
// it. Removal works through the handles stored by the last subscription, so each subscribing call
// needs its own unsubscribing call before the next; the handlers passed when unsubscribing are
// ignored.
void AdsManager::SubscribeToEvents(PlacementHandler OnFinishReardedAds, PlainHandler OnInterDismissed, PlacementHandler OnReward,
                                   bool toSubscribe) {
  AdsFreeAmount = CurrentAdSettings()->AdsFreeAmount;
  if (!AdNetwork || !Game::Exist()) return;
  if (toSubscribe) {
    rewarded_dismissed_ = AdNetwork->onRewardedDismissedEvent.Add(std::move(OnFinishReardedAds));
    inter_dismissed_ = AdNetwork->onInterDismissedEvent.Add(std::move(OnInterDismissed));
    reward_ = AdNetwork->onFinishRewardedEvent.Add(std::move(OnReward));
  } else {
    AdNetwork->onRewardedDismissedEvent.Remove(rewarded_dismissed_);
    AdNetwork->onInterDismissedEvent.Remove(inter_dismissed_);
    AdNetwork->onFinishRewardedEvent.Remove(reward_);
  }
}

// The comparison is strict: with an AdsFreeAmount of 1, ads start at a LevelTotal of 2. An amount
// of 0 or less turns them off altogether.
bool AdsManager::CanPlayAds() const {
  const int total = Game::Exist() && Game::Instance()->User ? Game::Instance()->User->LevelTotal : 0;
  return AdsFreeAmount > 0 && total > AdsFreeAmount;
}

// A negative LastPlayedRewardedAd blocks this until ShowRewardedAd has stored a time. With a wait
// of 20 seconds and an ad started at 100, it turns true at 120.
bool AdsManager::CanPlayNextLevelRewardeds() const {
  return CanPlayAds() && LastPlayedRewardedAd >= 0 && engine::Time::TimeSinceStart() - LastPlayedRewardedAd >= BetweenRewardedAds;
}

// A negative BetweenInterAds switches restart interstitials off, whatever time has passed.
bool AdsManager::CanPlayRestartInters() const {
  return CanPlayAds() && BetweenInterAds >= 0 && engine::Time::TimeSinceStart() - LastPlayedInter >= BetweenInterAds;
}

// Each call with an ad network also sends an availability report if there is a sender, so this
// belongs at the moment an ad is wanted and not in a per-frame check.
bool AdsManager::AdIsReady(const std::string& adType, const std::string& placement, bool hasInternet) {
  if (!AdNetwork) return false;
  const bool ready = AdNetwork->IsReady(adType);
  if (MetricsComp* sender = Sender()) sender->AdAvailable(adType, ready ? "available" : "not_available", placement, hasInternet);
  return ready;
}

bool AdsManager::PlayRewardedAd(bool HasInternet, const std::string& Placement) {
  if (!AdIsReady(REWARDED, Placement, HasInternet)) return false;
  ShowRewardedAd(Placement, HasInternet);
  return true;
}

bool AdsManager::PlayRestartInters(bool HasInternet) {
  if (!AdIsReady(INTERSTITIAL, RESTART_LEVEL, HasInternet)) return false;
  ShowInterstitial(RESTART_LEVEL, HasInternet);
  return true;
}

void AdsManager::ShowRewardedAd(const std::string& placement, bool connection) {
  // The wait counts from the request and not from the close, so time spent watching the ad is part
  // of it.
  LastPlayedRewardedAd = engine::Time::TimeSinceStart();
  if (MetricsComp* sender = Sender()) sender->AdStarted(REWARDED, placement, connection);
  if (AdNetwork) AdNetwork->ShowRewarded(placement);
}

void AdsManager::ShowInterstitial(const std::string& placement, bool connection) {
  LastPlayedInter = engine::Time::TimeSinceStart();
  if (MetricsComp* sender = Sender()) sender->AdStarted(INTERSTITIAL, placement, connection);
  if (AdNetwork) AdNetwork->ShowInterstitial();
  if (MetricsComp* sender = Sender()) sender->VideoAdWatched(INTERSTITIAL, DISMISSED, placement, connection);
}

}  // namespace Brannoc
