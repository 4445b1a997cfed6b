// When the ad policy lets an ad play, on the real game: the free levels, the seconds between two
// ads of a kind (counted from the application's start before the first), a negative or zero
// setting switching a kind off, and one availability report for every readiness check.
#include <string>
#include <vector>

#include "engine/time/time.h"
#include "tests/game/ads/ads_fixture.h"

namespace Brannoc {
namespace {

using Testing::AdsFixture;
using Testing::AdsSetup;

struct PacingCase {
  const char* name;
  AdsSetup setup;
  float at_seconds;  // engine time of the check (0: as soon as "Main" runs, about 4 s in)
  bool restart_interstitial;
  bool next_level_rewarded;
};

class PacingTest : public AdsFixture, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PacingTest, ThePolicyAnswers) {
  const PacingCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL, c.setup));
  AdvanceSeconds(std::max(0.0f, c.at_seconds - engine::Time::TimeSinceStart()));
  EXPECT_EQ(Ads()->CanPlayRestartInters(), c.restart_interstitial);
  EXPECT_EQ(Ads()->CanPlayNextLevelRewardeds(), c.next_level_rewarded);
}

INSTANTIATE_TEST_SUITE_P(
    Ads, PacingTest,
    ::testing::Values(
        // One free level: the first ads once two levels are completed.
        PacingCase{"NoLevelCompleted", {.ads_free = 1, .level_total = 0}, 0, false, false},
        PacingCase{"OneLevelCompleted", {.ads_free = 1, .level_total = 1}, 0, false, false},
        PacingCase{"TwoLevelsCompleted", {.ads_free = 1, .level_total = 2}, 0, true, true},
        PacingCase{"TwoFreeLevelsThreeCompleted", {.ads_free = 2, .level_total = 3}, 0, true, true},
        PacingCase{"TwoFreeLevelsTwoCompleted", {.ads_free = 2, .level_total = 2}, 0, false, false},
        // No free-level count switches both off, however far the player is.
        PacingCase{"ZeroFreeLevelsSwitchAdsOff", {.ads_free = 0, .level_total = 50}, 0, false, false},
        PacingCase{"NegativeFreeLevelsSwitchAdsOff", {.ads_free = -1, .level_total = 50}, 0, false, false},
        // A negative interval switches the restart interstitial off, not the rewarded ad.
        PacingCase{"NegativeInterstitialInterval", {.seconds_between_interstitials = -1, .level_total = 2}, 0, false, true},
        // The last-played times start at 0: the first ad of a kind waits its interval from the start.
        PacingCase{"RewardedBeforeItsIntervalFromTheStart", {.seconds_between_rewarded = 20, .level_total = 2}, 0, true, false},
        PacingCase{"RewardedOnceItsIntervalFromTheStartHasRun", {.seconds_between_rewarded = 20, .level_total = 2}, 20.05f, true, true},
        PacingCase{"InterstitialBeforeItsIntervalFromTheStart", {.seconds_between_interstitials = 20, .level_total = 2}, 19.5f, false, true},
        PacingCase{"InterstitialOnceItsIntervalFromTheStartHasRun", {.seconds_between_interstitials = 20, .level_total = 2}, 20.05f, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

class PacingAfterAShowTest : public AdsFixture {};

// Every show request restarts its kind's interval, whether or not an ad was there to show; the
// revive ad therefore also holds back the next-level one.
TEST_F(PacingAfterAShowTest, EachShowRequestRestartsTheIntervalOfItsKind) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NONE, {.seconds_between_interstitials = 5, .seconds_between_rewarded = 5, .level_total = 2}));
  AdvanceSeconds(std::max(0.0f, 5.05f - engine::Time::TimeSinceStart()));
  ASSERT_TRUE(Ads()->CanPlayRestartInters());
  ASSERT_TRUE(Ads()->CanPlayNextLevelRewardeds());

  Ads()->ShowInterstitial(AdsManager::RESTART_LEVEL, false);
  Ads()->ShowRewardedAd(AdsManager::REVIVE, false);
  EXPECT_FALSE(Ads()->CanPlayRestartInters());
  EXPECT_FALSE(Ads()->CanPlayNextLevelRewardeds());
  AdvanceSeconds(4.9f);
  EXPECT_FALSE(Ads()->CanPlayRestartInters());
  EXPECT_FALSE(Ads()->CanPlayNextLevelRewardeds());
  AdvanceSeconds(0.15f);
  EXPECT_TRUE(Ads()->CanPlayRestartInters());
  EXPECT_TRUE(Ads()->CanPlayNextLevelRewardeds());
}

class AvailabilityReportTest : public AdsFixture {};

// Each readiness check writes exactly one "video_ads_available", ready or not, shown or not.
TEST_F(AvailabilityReportTest, EveryReadinessCheckReportsOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::FAIL_DISPLAY, {.level_total = 2}));
  EXPECT_TRUE(Events("video_ads_available").empty()) << "the start-up asks nothing";
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
  EXPECT_TRUE(Ads()->AdIsReady(AdsManager::REWARDED, AdsManager::REVIVE, true));
  EXPECT_FALSE(Ads()->AdIsReady("banner", AdsManager::NEXT_LEVEL, false));
  // A check that shows (the display then fails, which asks nothing more).
  EXPECT_TRUE(Ads()->PlayRewardedAd(false, AdsManager::NEXT_LEVEL));
  Step(3);
  // Now nothing is loaded: the check answers no and nothing is shown.
  EXPECT_FALSE(Ads()->PlayRewardedAd(false, AdsManager::NEXT_LEVEL));
  EXPECT_EQ(Events("video_ads_available"), (std::vector<std::string>{
                                               R"({"ad_type":"rewarded","placement":"revive","result":"available","connection":1})",
                                               Available("banner", "next_level", false),
                                               Available("rewarded", "next_level", true),
                                               Available("rewarded", "next_level", false),
                                           }));
  EXPECT_EQ(Events("video_ads_started"), (std::vector<std::string>{R"({"ad_type":"rewarded","placement":"next_level","connection":0})"}));
}

}  // namespace
}  // namespace Brannoc
