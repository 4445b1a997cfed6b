// Ads: the ad-mediation service the game asks for interstitials, rewarded ads and a banner.
//
//   AdService& ads = Ads::Service();
//   ads.Initialized.Add([&] { ads.LoadInterstitial(kInterUnit); });
//   ads.Initialize(sdk_key);
//   ads.InterstitialLoaded.Add([](const AdInfo& ad) { ... });   // now IsInterstitialReady(unit)
//   ads.ShowInterstitial(kInterUnit);                            // ... InterstitialHidden later
//
// One interstitial and one rewarded ad can be loaded at a time, each for its unit. Showing uses up
// the loaded ad: after Hidden (or DisplayFailed) the unit must be loaded again. Every notification
// arrives on the engine's main thread, during a frame, never inside the call that caused it.
//
// On a phone this would be the vendor's SDK. The desktop back end (HouseAdService) shows house
// ads drawn by the engine: full-screen cards promoting the game's own content with a countdown
// and a close button, and a banner strip at the bottom of the safe area. BRANNOC_ADS switches on
// failure modes for tests and for trying the flows by hand (see AdFailureMode).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/core/system.h"
#include "engine/event/event.h"

namespace engine {

enum class AdFailureMode {
  NORMAL,        // ads load after a short moment and display
  FAIL_LOAD,     // BRANNOC_ADS=fail-load: every load fails (after the same moment)
  FAIL_DISPLAY,  // BRANNOC_ADS=fail-display: ads load and are ready, but showing one fails
  NONE,          // BRANNOC_ADS=none: no ad service: it never initialises, nothing loads or shows
  SLOW,          // BRANNOC_ADS=slow: loading takes many seconds
};

// The mode named by the environment variable BRANNOC_ADS (NORMAL when unset; an unknown value is
// logged once and taken as NORMAL).
AdFailureMode AdFailureModeFromEnvironment();

enum class AdFormat { INTERSTITIAL, REWARDED, BANNER };
enum class BannerPosition { BOTTOM_CENTER, TOP_CENTER };

struct AdInfo {
  std::string AdUnitId{};
  AdFormat Format = AdFormat::INTERSTITIAL;
};

struct AdError {
  int Code = 0;  // negative: the service's own codes
  std::string Message{};
};

// One house-ad card: what the desktop back end promotes (the game gives it its own packs).
struct AdCreative {
  std::string Title{};
  std::string Text{};
  Color Colour{1, 1, 1, 1};
};

class AdService {
 public:
  virtual ~AdService() = default;

  // Starts the service with the key the ad service issued; Initialized follows once it is ready.
  virtual void Initialize(const std::string& sdk_key) = 0;
  virtual bool IsInitialized() const = 0;

  virtual void LoadInterstitial(const std::string& ad_unit) = 0;
  virtual bool IsInterstitialReady(const std::string& ad_unit) const = 0;
  // Shows the loaded interstitial; without one (or not ready) DisplayFailed follows.
  virtual void ShowInterstitial(const std::string& ad_unit) = 0;

  virtual void LoadRewarded(const std::string& ad_unit) = 0;
  virtual bool IsRewardedReady(const std::string& ad_unit) const = 0;
  virtual void ShowRewarded(const std::string& ad_unit) = 0;

  virtual void CreateBanner(const std::string& ad_unit, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& ad_unit, Color colour) = 0;
  virtual void ShowBanner(const std::string& ad_unit) = 0;
  virtual void HideBanner(const std::string& ad_unit) = 0;

  // What the house ads show (ignored by a vendor's service).
  virtual void SetCreatives(std::vector<AdCreative> creatives) = 0;
  // A full-screen ad is on the screen (the game below takes no input meanwhile).
  virtual bool IsShowingFullScreenAd() const = 0;
  // Where the banner covers the screen (pixels from the bottom-left) while it shows, so that the
  // game can keep its controls clear of it; nothing while it is hidden or unknown.
  virtual std::optional<Rect> BannerScreenRect() const { return std::nullopt; }

  // Runs the service's clock and raises what it has queued; the running app (AdSystem) calls it
  // every frame with the frame's unscaled seconds, so slow motion slows neither loading nor a
  // countdown.
  virtual void Advance(float unscaled_seconds) {}

  Event<> Initialized;

  Event<const AdInfo&> InterstitialLoaded;
  Event<const std::string&, const AdError&> InterstitialLoadFailed;  // ad unit, error
  Event<const AdInfo&, const AdError&> InterstitialDisplayFailed;
  Event<const AdInfo&> InterstitialDisplayed;
  Event<const AdInfo&> InterstitialHidden;

  Event<const AdInfo&> RewardedLoaded;
  Event<const std::string&, const AdError&> RewardedLoadFailed;
  Event<const AdInfo&, const AdError&> RewardedDisplayFailed;
  Event<const AdInfo&> RewardedDisplayed;
  Event<const AdInfo&> RewardedClicked;
  Event<const AdInfo&> RewardedHidden;
  Event<const AdInfo&> RewardReceived;  // before RewardedHidden, when the ad was watched to the end
};

// Holds the running app's service and advances it every frame.
class AdSystem : public System {
 public:
  AdService& Service();
  void SetService(std::unique_ptr<AdService> service);
  void OnUpdate(float delta_time) override;
  void OnShutdown() override;

 private:
  std::unique_ptr<AdService> service_;
};

namespace Ads {
// The running app's service: a HouseAdService in the mode of BRANNOC_ADS unless replaced.
AdService& Service();
void SetService(std::unique_ptr<AdService> service);
}  // namespace Ads

}  // namespace engine
