// A headless runtime with a HouseAdService installed, a log of every notification it raises (each
// checked not to arrive inside a call the test made), and taps on the ad's controls by their
// object names.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/house_ads.h"
#include "engine/app/headless_runner.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"

namespace engine::testing {

inline constexpr const char* kInterUnit = "0123456789abcdef";
inline constexpr const char* kRewardedUnit = "fedcba9876543210";
inline constexpr const char* kBannerUnit = "00112233aabbccdd";

class AdsFixture {
 public:
  explicit AdsFixture(AdFailureMode mode = AdFailureMode::NORMAL, HeadlessOptions options = {}) : run_(options) {
    Ads::SetService(std::make_unique<HouseAdService>(mode));
    ads_ = static_cast<HouseAdService*>(&Ads::Service());
    Record();
  }

  HouseAdService& Ads() { return *ads_; }
  HeadlessRunner& Run() { return run_; }

  // Calls into the service from the test: a notification raised before `f` returns is a fault.
  template <class F>
  void Call(F f) {
    in_call_ = true;
    f(*ads_);
    in_call_ = false;
  }

  // The notifications since the last call, in order ("InterstitialLoaded", ...).
  std::vector<std::string> Take() { return std::exchange(log_, {}); }
  const std::vector<std::string>& Log() const { return log_; }
  int RaisedInsideACall() const { return inside_; }

  void InitializeAndLoadBoth() {
    Call([](HouseAdService& a) {
      a.Initialize("key");
      a.LoadInterstitial(kInterUnit);
      a.LoadRewarded(kRewardedUnit);
    });
  }

  // The centre of a live, active object's rectangle on the screen; fails the test without one.
  static Vector2 CentreOf(const char* name) {
    Object* o = Object::Find(name);
    EXPECT_NE(o, nullptr) << name << " is not on the screen";
    if (!o) return {-1, -1};
    const Rect r = o->GetComponent<RectTransform>()->ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // A finger down in one frame and up in the next, as a player's tap.
  void Tap(Vector2 p) {
    run_.PointerDown(p);
    run_.Step();
    run_.PointerUp(p);
    run_.Step();
  }
  void TapClose() { Tap(CentreOf(HouseAdService::kCloseButton)); }

 private:
  void Record() {
    auto note = [this](const char* what) {
      if (in_call_) ++inside_;
      log_.push_back(what);
    };
    HouseAdService& a = *ads_;
    a.Initialized.Add([note] { note("Initialized"); });
    a.InterstitialLoaded.Add([note](const AdInfo&) { note("InterstitialLoaded"); });
    a.InterstitialLoadFailed.Add([note](const std::string&, const AdError&) { note("InterstitialLoadFailed"); });
    a.InterstitialDisplayFailed.Add([note](const AdInfo&, const AdError&) { note("InterstitialDisplayFailed"); });
    a.InterstitialDisplayed.Add([note](const AdInfo&) { note("InterstitialDisplayed"); });
    a.InterstitialHidden.Add([note](const AdInfo&) { note("InterstitialHidden"); });
    a.RewardedLoaded.Add([note](const AdInfo&) { note("RewardedLoaded"); });
    a.RewardedLoadFailed.Add([note](const std::string&, const AdError&) { note("RewardedLoadFailed"); });
    a.RewardedDisplayFailed.Add([note](const AdInfo&, const AdError&) { note("RewardedDisplayFailed"); });
    a.RewardedDisplayed.Add([note](const AdInfo&) { note("RewardedDisplayed"); });
    a.RewardedClicked.Add([note](const AdInfo&) { note("RewardedClicked"); });
    a.RewardedHidden.Add([note](const AdInfo&) { note("RewardedHidden"); });
    a.RewardReceived.Add([note](const AdInfo&) { note("RewardReceived"); });
  }

  HeadlessRunner run_;
  HouseAdService* ads_ = nullptr;
  std::vector<std::string> log_;
  bool in_call_ = false;
  int inside_ = 0;
};

}  // namespace engine::testing
