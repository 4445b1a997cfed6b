// House ads: the desktop ad service. It promotes the game's own content with cards the engine
// draws, so every ad flow of the game can be played and tested without a vendor's SDK.
//
//   Ads::SetService(std::make_unique<HouseAdService>(AdFailureMode::FAIL_DISPLAY));
//   auto& house = static_cast<HouseAdService&>(Ads::Service());
//   house.SetCreatives({{"Forest pack", "Twelve new levels", Color::FromBytes(0x2E, 0xC4, 0xB6)}});
//
// Timing (unscaled seconds, run by Advance): Initialized follows Initialize after
// kInitializeSeconds; a load is ready (or, under FAIL_LOAD, fails with kErrorNoFill) after
// kLoadSeconds (kSlowLoadSeconds under SLOW). Under NONE nothing initialises and nothing loads.
// Showing without a ready ad, or any show under FAIL_DISPLAY, gives DisplayFailed at the next
// Advance (FAIL_DISPLAY uses the ad up). Every notification is queued and raised by Advance.
//
// Full-screen ads are one canvas (kCanvas, sorting order kFullScreenSortingOrder, above every game
// canvas) that covers the screen and takes every pointer event. It holds the card of the next
// creative (kCard; a tap on it is RewardedClicked for a rewarded ad), the "AD" mark, the
// countdown (kCountdown) and the close button (kCloseButton) in the top-right corner of the safe
// area. An interstitial's close button shows the seconds left and becomes active after
// kInterstitialSeconds; a rewarded ad's is active at once, and RewardReceived follows when
// kRewardedSeconds have run (closing before that gives RewardedHidden alone). Escape (the back
// key) closes the ad when the close button is active. The banner is a strip of its own canvas
// (kBannerCanvas, kBannerSortingOrder: over the game, under full-screen ads) at the bottom (or
// top) of the safe area, the full width, kBannerHeight units high on a 1080 x 1920 reference.
// Both canvases live in the scene kept across scene loads; headless runs lay them out and route
// taps to them exactly the same.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/core/screen.h"
#include "engine/scene/ref.h"

namespace engine {

class Image;
class Object;
struct Sprite;
class Text;
class Button;

class HouseAdService final : public AdService {
 public:
  static constexpr float kInitializeSeconds = 0.3f;
  static constexpr float kLoadSeconds = 1.5f;
  static constexpr float kSlowLoadSeconds = 12.0f;
  static constexpr float kInterstitialSeconds = 5.0f;
  static constexpr float kRewardedSeconds = 10.0f;
  static constexpr float kBannerRotateSeconds = 20.0f;
  static constexpr float kBannerHeight = 132.0f;  // 50 dp of a 1080-pixel-wide phone

  static constexpr int kErrorNoFill = -1;          // FAIL_LOAD: no ad to give
  static constexpr int kErrorNotReady = -2;        // shown without a loaded ad of the unit
  static constexpr int kErrorDisplayFailed = -3;   // FAIL_DISPLAY
  static constexpr int kErrorAlreadyShowing = -4;  // another full-screen ad is on the screen

  static constexpr int kFullScreenSortingOrder = 32000;
  static constexpr int kBannerSortingOrder = 31000;

  // Object names, for tests and screenshots.
  static constexpr const char* kCanvas = "HouseAdCanvas";
  static constexpr const char* kCard = "HouseAdCard";
  static constexpr const char* kTitle = "HouseAdTitle";
  static constexpr const char* kBody = "HouseAdBody";
  static constexpr const char* kMark = "HouseAdMark";
  static constexpr const char* kCountdown = "HouseAdCountdown";
  static constexpr const char* kCloseButton = "HouseAdClose";
  static constexpr const char* kBannerCanvas = "HouseAdBannerCanvas";
  static constexpr const char* kBanner = "HouseAdBanner";
  static constexpr const char* kBannerText = "HouseAdBannerText";

  explicit HouseAdService(AdFailureMode mode = AdFailureMode::NORMAL);
  ~HouseAdService() override;
  HouseAdService(const HouseAdService&) = delete;
  HouseAdService& operator=(const HouseAdService&) = delete;

  AdFailureMode Mode() const { return mode_; }

  void Initialize(const std::string& sdk_key) override;
  bool IsInitialized() const override { return initialized_; }

  void LoadInterstitial(const std::string& ad_unit) override { Load(AdFormat::INTERSTITIAL, ad_unit); }
  bool IsInterstitialReady(const std::string& ad_unit) const override { return IsReady(AdFormat::INTERSTITIAL, ad_unit); }
  void ShowInterstitial(const std::string& ad_unit) override { Show(AdFormat::INTERSTITIAL, ad_unit); }

  void LoadRewarded(const std::string& ad_unit) override { Load(AdFormat::REWARDED, ad_unit); }
  bool IsRewardedReady(const std::string& ad_unit) const override { return IsReady(AdFormat::REWARDED, ad_unit); }
  void ShowRewarded(const std::string& ad_unit) override { Show(AdFormat::REWARDED, ad_unit); }

  void CreateBanner(const std::string& ad_unit, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& ad_unit, Color colour) override;
  void ShowBanner(const std::string& ad_unit) override;
  void HideBanner(const std::string& ad_unit) override;

  void SetCreatives(std::vector<AdCreative> creatives) override;
  // From the Show* call that put it up until its Hidden notification has been raised.
  bool IsShowingFullScreenAd() const override { return showing_.has_value() || hide_pending_; }

  void Advance(float unscaled_seconds) override;

  // What is on the screen: the full-screen ad's format, its seconds left (0 once the countdown has
  // ended), whether its close button takes a tap; whether the banner shows.
  std::optional<AdFormat> ShowingFormat() const;
  float SecondsLeft() const { return showing_ ? showing_->Left : 0; }
  bool CanClose() const;
  bool IsBannerShown() const { return banner_shown_; }
  // The close button's screen rectangle (pixels from the bottom-left) while it takes a tap.
  std::optional<Rect> CloseButtonScreenRect() const;
  std::optional<Rect> BannerScreenRect() const override;
  // The card the next full-screen ad shows (a default card made from the application's facts when
  // no creatives were given).
  AdCreative NextCreative() const;

  // Closes the full-screen ad as its close button does (nothing when the button is not active).
  void Close();

 private:
  enum class SlotState { EMPTY, LOADING, READY };
  struct Slot {
    SlotState State = SlotState::EMPTY;
    std::string Unit{};
    double ReadyAt = 0;  // service clock
  };
  struct Showing {
    AdInfo Info{};
    float Left = 0;
    bool Rewarded = false;  // the reward was granted
  };
  struct BannerState {
    std::string Unit{};
    BannerPosition Position = BannerPosition::BOTTOM_CENTER;
    Color Background{1, 1, 1, 0};
    bool Created = false;
  };

  Slot& SlotOf(AdFormat format) { return format == AdFormat::REWARDED ? rewarded_ : interstitial_; }
  const Slot& SlotOf(AdFormat format) const { return format == AdFormat::REWARDED ? rewarded_ : interstitial_; }
  void Load(AdFormat format, const std::string& ad_unit);
  bool IsReady(AdFormat format, const std::string& ad_unit) const;
  void Show(AdFormat format, const std::string& ad_unit);
  void QueueDisplayFailed(const AdInfo& info, int code, std::string message);
  void TakeDown();
  void Queue(std::function<void()> notification) { queued_.push_back(std::move(notification)); }

  // The interface, made when first needed (and again if something destroyed it).
  void MakeShapes();
  void EnsureFullScreen();
  void EnsureBanner();
  void FillCard(const AdCreative& creative, bool clickable);
  void RefreshCountdown();
  void RefreshBanner();
  void PlaceBanner();
  void OnCardClicked();

  AdFailureMode mode_;
  double clock_ = 0;
  bool init_requested_ = false, initialized_ = false;
  double initialized_at_ = 0;
  Slot interstitial_, rewarded_;
  std::optional<Showing> showing_;
  bool hide_pending_ = false;
  std::vector<std::function<void()>> queued_;

  std::vector<AdCreative> creatives_;
  size_t next_creative_ = 0;
  size_t banner_creative_ = 0;
  float banner_rotate_left_ = kBannerRotateSeconds;

  BannerState banner_;
  bool banner_shown_ = false;

  // Lambdas on the interface's buttons hold this weakly: a button that outlives the service for
  // the rest of a frame calls nothing.
  std::shared_ptr<HouseAdService*> self_;
  std::shared_ptr<Sprite> round_, card_shape_, pill_;

  Ref<Object> canvas_, banner_canvas_;
  Ref<Image> card_image_, close_image_, countdown_ring_, banner_background_, banner_card_, banner_mark_;
  Ref<Text> title_, body_, play_mark_, countdown_text_, close_text_, banner_text_, banner_mark_text_;
  Ref<Button> card_button_, close_button_;
  Ref<Object> countdown_, banner_strip_;
};

}  // namespace engine
