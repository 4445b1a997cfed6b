/*
 * Connects the ad service's events to the game's own callback lists. Init subscribes to the
 * service's start notification and starts it. That notification hooks up the handlers and begins
 * the first loads, so nothing is requested before the service is up. From then on each handler
 * asks for the next ad itself: a failed load after a delay, a close or a failed display at once.
 * Two flags record a requested show whose end is still open, which lets a display failure stand in
 * for the close. UnsubscribeAll undoes the hookup when the component goes away.
 */
#include "game/services/ad_network_comp.h"

#include <vector>

#include "engine/ads/ads.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "game/content/config_manager.h"
#include "game/core/game.h"
#include "game/ui/ui_support.h"
#include "game/visuals/color_parser.h"

// The build's settings (the CMake cache of game/CMakeLists.txt).
#ifndef BRANNOC_ADS_SDK_KEY
#error "BRANNOC_ADS_SDK_KEY is set by game/CMakeLists.txt"
#endif

namespace Brannoc {

// The two load methods are registered by name because the retry timers in the load-failure
// handlers call them through Invoke with these strings; renaming one means changing both places.
BRANNOC_REGISTER_COMPONENT(AdNetworkComp) {
  r.Field("InterstitialID", &AdNetworkComp::InterstitialID);
  r.Field("RewardedID", &AdNetworkComp::RewardedID);
  r.Field("BannerID", &AdNetworkComp::BannerID);
  r.Field("Placement", &AdNetworkComp::Placement);
  r.Method("LoadInterstitial", &AdNetworkComp::LoadInterstitial);
  r.Method("LoadRewardedAd", &AdNetworkComp::LoadRewardedAd);
}

const char* AdNetworkComp::SdkKey() { return BRANNOC_ADS_SDK_KEY; }

// An id already set through its registered field wins; the build's value only fills an empty one.
// The loads and the banner use these ids, so this has to run before Init.
void AdNetworkComp::Awake() {
  if (InterstitialID.empty()) InterstitialID = BRANNOC_ADS_INTERSTITIAL_ID;
  if (RewardedID.empty()) RewardedID = BRANNOC_ADS_REWARDED_ID;
  if (BannerID.empty()) BannerID = BRANNOC_ADS_BANNER_ID;
}

void AdNetworkComp::OnDestroy() { UnsubscribeAll(); }

engine::AdService& AdNetworkComp::Service() const { return engine::Ads::Service(); }

bool AdNetworkComp::FullScreenAdShowing() { return engine::Ads::Service().IsShowingFullScreenAd(); }

// ---- start-up ----------------------------------------------------------------------------------

void AdNetworkComp::Init() {
  // Subscribed before the start call, so that a service which announces itself from inside
  // Initialize is still heard.
  Service().Initialized.Add(this, [this] { OnAdNetworkInitialized(); });
  InitSDK();
}

void AdNetworkComp::InitSDK() { Service().Initialize(SdkKey()); }

void AdNetworkComp::OnAdNetworkInitialized() {
  if (subscribed_) return;  // the service announced itself again: everything is in place
  // Without this flag a second announcement would add the handlers again, and one closed ad would
  // then be reported to the game twice.
  subscribed_ = true;
  UpdateCreatives();
  InitializeRewardedAds();
  InitializeInterstitialAds();
  InitializeBannerAds();
}

// The handlers are added before the first load, so that a failure of that very load already
// reaches the retry. The empty handlers only take the notification.
void AdNetworkComp::InitializeRewardedAds() {
  engine::AdService& ads = Service();
  ads.RewardedLoaded.Add(this, [](const engine::AdInfo&) {});
  ads.RewardedLoadFailed.Add(this, [this](const std::string& unit, const engine::AdError& e) { OnRewardedLoadFailed(unit, e); });
  ads.RewardedDisplayFailed.Add(this, [this](const engine::AdInfo& ad, const engine::AdError& e) { OnRewardedDisplayFailed(ad, e); });
  ads.RewardedDisplayed.Add(this, [](const engine::AdInfo&) {});
  ads.RewardedClicked.Add(this, [](const engine::AdInfo&) {});
  ads.RewardedHidden.Add(this, [this](const engine::AdInfo& ad) { OnRewardedHidden(ad); });
  ads.RewardReceived.Add(this, [this](const engine::AdInfo& ad) { OnRewardReceived(ad); });
  LoadRewardedAd();
}

void AdNetworkComp::InitializeInterstitialAds() {
  engine::AdService& ads = Service();
  ads.InterstitialLoaded.Add(this, [](const engine::AdInfo&) {});
  ads.InterstitialLoadFailed.Add(this,
                                 [this](const std::string& unit, const engine::AdError& e) { OnInterstitialLoadFailed(unit, e); });
  ads.InterstitialDisplayFailed.Add(
      this, [this](const engine::AdInfo& ad, const engine::AdError& e) { OnInterstitialDisplayFailed(ad, e); });
  ads.InterstitialHidden.Add(this, [this](const engine::AdInfo& ad) { OnInterstitialHidden(ad); });
  LoadInterstitial();
}

// Only creates the banner at the bottom centre, with a fully transparent background (alpha 0);
// ShowBanner is the separate call that shows it.
void AdNetworkComp::InitializeBannerAds() {
  engine::AdService& ads = Service();
  ads.CreateBanner(BannerID, engine::BannerPosition::BOTTOM_CENTER);
  ads.SetBannerBackgroundColor(BannerID, engine::Color(1, 1, 1, 0));
}

// The handlers capture this component, so they must be gone before it is destroyed. RemoveAll
// finds them by the owner given to Add. Clearing the flag lets a later announcement hook
// everything up again.
void AdNetworkComp::UnsubscribeAll() {
  engine::AdService& ads = Service();
  ads.Initialized.RemoveAll(this);
  ads.InterstitialLoaded.RemoveAll(this);
  ads.InterstitialLoadFailed.RemoveAll(this);
  ads.InterstitialDisplayFailed.RemoveAll(this);
  ads.InterstitialDisplayed.RemoveAll(this);
  ads.InterstitialHidden.RemoveAll(this);
  ads.RewardedLoaded.RemoveAll(this);
  ads.RewardedLoadFailed.RemoveAll(this);
  ads.RewardedDisplayFailed.RemoveAll(this);
  ads.RewardedDisplayed.RemoveAll(this);
  ads.RewardedClicked.RemoveAll(this);
  ads.RewardedHidden.RemoveAll(this);
  ads.RewardReceived.RemoveAll(this);
  subscribed_ = false;
}

// Leaves the service's present cards alone when there is no game, no configuration or no pack.
// Otherwise the whole list is replaced.
void AdNetworkComp::UpdateCreatives() {
  if (!Game::Exist()) return;
  const ConfigManager* config = Game::Instance()->ConfigManager.Get();
  if (!config || config->AllLevelPacks.empty()) return;
  std::vector<engine::AdCreative> cards;
  for (const auto& pack : config->AllLevelPacks) {
    if (!pack) continue;
    // A pack with Num 3 gets its title from SID_PACK_3_NAME and its text from SID_PACK_3_TEXT.
    const std::string sid = "SID_PACK_" + std::to_string(pack->Num);
    engine::AdCreative card;
    card.Title = UISupport::Translate(sid + "_NAME");
    card.Text = UISupport::Translate(sid + "_TEXT");
    engine::Color colour;
    if (pack->WorldColorScheme) {
      const CommonTypes::Text& text = pack->WorldColorScheme->ObstaclesColor;
      // The colour is parsed into a local first, so a missing or unreadable one leaves the card's
      // default in place.
      if (!text.IsNullOrEmpty() && ColorParser::TryParse(*text, colour)) card.Colour = colour;
    }
    cards.push_back(std::move(card));
  }
  Service().SetCreatives(std::move(cards));
}

// ---- loading -----------------------------------------------------------------------------------

void AdNetworkComp::LoadInterstitial() { Service().LoadInterstitial(InterstitialID); }

void AdNetworkComp::LoadRewardedAd() { Service().LoadRewarded(RewardedID); }

// A retry that fails ends up here again, so loading is attempted every kReloadDelay seconds (3)
// until one succeeds.
void AdNetworkComp::OnInterstitialLoadFailed(const std::string&, const engine::AdError& error) {
  Invoke("LoadInterstitial", kReloadDelay);
  engine::Log::Warning("OnInterstitialFailedEvent", error.Message);
}

void AdNetworkComp::OnRewardedLoadFailed(const std::string&, const engine::AdError& error) {
  Invoke("LoadRewardedAd", kReloadDelay);
  engine::Log::Warning("OnRewardedAdFailedEvent", error.Message);
}

// ---- showing and closing -----------------------------------------------------------------------

void AdNetworkComp::OnInterstitialDisplayFailed(const engine::AdInfo&, const engine::AdError& error) {
  LoadInterstitial();
  engine::Log::Warning("InterstitialFailedToDisplayEvent", error.Message);
  // The restart waits for the interstitial's close, which will not come now.
  if (!interstitial_shown_) return;
  interstitial_shown_ = false;
  engine::Log::Info("The interstitial did not display; the game goes on as if it had been closed");
  ForceInterStitialDismissed();
}

void AdNetworkComp::OnInterstitialHidden(const engine::AdInfo&) {
  interstitial_shown_ = false;
  LoadInterstitial();
  onInterDismissedEvent.Invoke();
}

void AdNetworkComp::OnRewardedDisplayFailed(const engine::AdInfo&, const engine::AdError& error) {
  LoadRewardedAd();
  engine::Log::Warning("OnRewardedAdFailedToDisplayEvent", error.Message);
  // The placement's flow waits for the ad's close, which will not come now.
  if (!rewarded_shown_) return;
  // Cleared before the event, because a listener may show another ad and set the flag again. Only
  // the dismissed event is raised here, so a failed display grants no reward.
  rewarded_shown_ = false;
  engine::Log::Info("The rewarded ad did not display; the game goes on as if it had been closed", Placement);
  const std::string placement = Placement;
  onRewardedDismissedEvent.Invoke(placement);
}

void AdNetworkComp::OnRewardedHidden(const engine::AdInfo&) {
  rewarded_shown_ = false;
  // The event passes its argument by reference, and a listener that calls ShowRewarded overwrites
  // Placement; the copy keeps the name steady for the listeners that follow.
  const std::string placement = Placement;
  onRewardedDismissedEvent.Invoke(placement);
  LoadRewardedAd();
}

// Reports the reward only. The pending flag and the reload are left to the close, which arrives as
// its own notification.
void AdNetworkComp::OnRewardReceived(const engine::AdInfo&) {
  const std::string placement = Placement;
  onFinishRewardedEvent.Invoke(placement);
}

// True means the ad was requested, not that it appeared. The flag is set before the service call,
// so that a display failure reported from within that call still raises the closed event.
bool AdNetworkComp::ShowInterstitial() {
  engine::AdService& ads = Service();
  if (!ads.IsInterstitialReady(InterstitialID)) return false;
  interstitial_shown_ = true;
  ads.ShowInterstitial(InterstitialID);
  return true;
}

// When no ad is ready this returns without raising an event, so a flow that waits for the close
// must check IsReady first. Placement is stored before the show because the handlers report it.
void AdNetworkComp::ShowRewarded(const std::string& placement) {
  engine::AdService& ads = Service();
  if (!ads.IsRewardedReady(RewardedID)) return;
  Placement = placement;
  rewarded_shown_ = true;
  ads.ShowRewarded(RewardedID);
}

// Knows just these two type names; any other string, "banner" included, gives false.
bool AdNetworkComp::IsReady(const std::string& type) const {
  const engine::AdService& ads = Service();
  if (type == "interstitial") return ads.IsInterstitialReady(InterstitialID);
  if (type == "rewarded") return ads.IsRewardedReady(RewardedID);
  return false;
}

void AdNetworkComp::ShowBanner() { Service().ShowBanner(BannerID); }

void AdNetworkComp::HideBanner() { Service().HideBanner(BannerID); }

}  // namespace Brannoc
