// The three ad placements end to end on the real game, headless, with the house-ad service: the
// restart interstitial after a game over, the rewarded ad before the next level and the rewarded
// revive, each through the panels and the ad's close button as a player taps them, with what the
// analytics file then holds.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "game/visuals/camera_zoom_rotate.h"
#include "engine/time/time.h"
#include "game/ui/exit_panel.h"
#include "tests/game/ads/ads_fixture.h"

namespace Brannoc {
namespace {

using Testing::AdsFixture;
using Testing::AdsSetup;
using engine::AdFormat;
using engine::HouseAdService;

class PlacementsTest : public AdsFixture {
 protected:
  bool Restarted() const { return std::find(states_.begin(), states_.end(), GameState::RESTART) != states_.end(); }
};

// Two completed levels past one free one; an interstitial at most every 15 s. The first game over
// (15 s after the start) shows the interstitial, the second, a few seconds later, restarts at once.
TEST_F(PlacementsTest, TheRestartInterstitialShowsAfterAGameOverAndTheLevelRestartsWhenItIsClosed) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL, {.ads_free = 1, .seconds_between_interstitials = 15, .level_total = 2}));
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  AdvanceSeconds(std::max(0.0f, 15.0f - engine::Time::TimeSinceStart()));
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  EXPECT_TRUE(ReviveOffered()) << "a rewarded ad is ready";

  // The overlay's tap: the interstitial comes up in place of the restart.
  TapCentre();
  ASSERT_TRUE(StepUntil([this] { return AdUp(AdFormat::INTERSTITIAL); }, 60));
  EXPECT_FALSE(Restarted());
  EXPECT_EQ(Level()->CurrentGameState, GameState::GAME_OVER);
  EXPECT_EQ(Events("video_ads_started"), (std::vector<std::string>{R"({"ad_type":"interstitial","placement":"restart_level","connection":0})"}));
  EXPECT_EQ(Events("video_ads_watch"),
            (std::vector<std::string>{R"({"ad_type":"interstitial","placement":"restart_level","result":"canceled","connection":0})"}));

  // Its close button and the back key do nothing during the countdown; the game's back handler
  // leaves the key to the ad (no exit question opens).
  EXPECT_FALSE(House().CanClose());
  ASSERT_NO_FATAL_FAILURE(TapAdClose());
  PressKey(engine::KeyCode::ESCAPE);
  Step(2);
  EXPECT_TRUE(AdUp(AdFormat::INTERSTITIAL));
  EXPECT_EQ(Find<ExitPanel>(), nullptr);
  EXPECT_EQ(Level()->CurrentGameState, GameState::GAME_OVER);

  // Once it may be closed, the back key closes it (as its close button would), and only it: the
  // game's back handler, later in that frame, still leaves the key alone.
  ASSERT_TRUE(StepUntil([] { return House().CanClose(); }, int(60 * HouseAdService::kInterstitialSeconds) + 10));
  PressKey(engine::KeyCode::ESCAPE);
  ASSERT_TRUE(StepUntil([this] { return Restarted() && Level()->CurrentGameState == GameState::GAME; }, 300))
      << "the level did not restart after the interstitial closed";
  EXPECT_FALSE(House().IsShowingFullScreenAd());
  EXPECT_EQ(Find<ExitPanel>(), nullptr);
  EXPECT_FALSE(Game::Instance()->UI->IsSomePanelOpened());

  // The second game over within the 15 s: the level restarts without an ad (and without asking).
  states_.clear();
  ASSERT_NO_FATAL_FAILURE(WaitUntilHeroTakesTaps());
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  ASSERT_LT(engine::Time::TimeSinceStart() - Ads()->LastPlayedInter, 15.0f);
  TapCentre();
  ASSERT_TRUE(StepUntil([this] { return Restarted() && Level()->CurrentGameState == GameState::GAME; }, 300));
  EXPECT_FALSE(House().IsShowingFullScreenAd());

  // One availability report per check: each crash's revive check and the first restart's; the
  // second restart asked nothing.
  EXPECT_EQ(Events("video_ads_available"), (std::vector<std::string>{
                                               Available("rewarded", "revive", true),
                                               Available("interstitial", "restart_level", true),
                                               Available("rewarded", "revive", true),
                                           }));
  EXPECT_EQ(Events("video_ads_started").size(), 1u);
}

// One free level, one completed: finishing the second level makes two, so the start overlay of the
// next level plays the rewarded ad first; the next level starts when it is closed.
TEST_F(PlacementsTest, TheNextLevelRewardedAdPlaysOnTheStartOverlayAndTheNextLevelLoadsWhenItIsClosed) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL, {.ads_free = 1, .level_total = 1}));
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_NO_FATAL_FAILURE(FinishLevel());
  ASSERT_EQ(Game::Instance()->User->LevelTotal, 2);
  ASSERT_NO_FATAL_FAILURE(TapFinishPanelAway());
  const int next_level = Game::Instance()->CurrentLevelPlaying();

  ASSERT_NO_FATAL_FAILURE(TapStartOverlay());
  ASSERT_TRUE(StepUntil([this] { return AdUp(AdFormat::REWARDED); }, 60));
  EXPECT_EQ(Level()->CurrentGameState, GameState::NEXT) << "the next level waits for the ad";
  EXPECT_EQ(Network()->Placement, AdsManager::NEXT_LEVEL);
  AdvanceSeconds(HouseAdService::kRewardedSeconds / 2);
  EXPECT_EQ(Level()->CurrentGameState, GameState::NEXT);
  ASSERT_NO_FATAL_FAILURE(WaitForCountdownEnd());
  Step();
  EXPECT_EQ(Level()->CurrentGameState, GameState::NEXT) << "the reward of a next-level ad starts nothing";
  ASSERT_NO_FATAL_FAILURE(TapAdClose());
  ASSERT_TRUE(StepUntil([] { return Level()->CurrentGameState == GameState::GAME; }, 60));
  EXPECT_EQ(Game::Instance()->CurrentLevelPlaying(), next_level);
  ASSERT_NO_FATAL_FAILURE(TakeTheHint());
  EXPECT_TRUE(HeroTakesTaps());

  EXPECT_EQ(Events("video_ads_available"), (std::vector<std::string>{Available("rewarded", "next_level", true)}));
  EXPECT_EQ(Events("video_ads_started"), (std::vector<std::string>{R"({"ad_type":"rewarded","placement":"next_level","connection":0})"}));
  EXPECT_TRUE(Events("video_ads_watch").empty());
}

// Ads off for the level counts (no free levels at all): the revive is offered all the same. The
// rewarded ad's reward at the end of its countdown revives the hero, who plays on after the close.
TEST_F(PlacementsTest, TheReviveAdRevivesTheHeroWhenItsCountdownEndsAndTheRunGoesOnAfterTheClose) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL, {.ads_free = 0, .seconds_between_rewarded = 1000}));
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_NO_FATAL_FAILURE(DashWhen(true));
  const int points = Game::Instance()->CurrentPoints();
  ASSERT_GT(points, 0);
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  ASSERT_TRUE(ReviveOffered());
  ASSERT_NO_FATAL_FAILURE(TapRevive());
  ASSERT_TRUE(StepUntil([this] { return AdUp(AdFormat::REWARDED); }, 60));
  EXPECT_EQ(Network()->Placement, AdsManager::REVIVE);

  // Mid countdown the hero still lies where it fell.
  AdvanceSeconds(HouseAdService::kRewardedSeconds / 2);
  EXPECT_EQ(Level()->CurrentGameState, GameState::GAME_OVER);
  EXPECT_GT(House().SecondsLeft(), 0);
  ASSERT_NO_FATAL_FAILURE(WaitForCountdownEnd());
  ASSERT_TRUE(StepUntil([] { return Level()->CurrentGameState == GameState::GAME; }, 5)) << "the reward revives";
  EXPECT_EQ(Game::Instance()->CurrentPoints(), points);
  EXPECT_FALSE(Level()->ShowRevive());
  ASSERT_NO_FATAL_FAILURE(TapAdClose());
  Step(30);
  EXPECT_FALSE(House().IsShowingFullScreenAd());
  EXPECT_EQ(Panel(), nullptr) << "no game-over panel after a granted reward";
  EXPECT_EQ(Level()->CurrentGameState, GameState::GAME);
  ASSERT_NO_FATAL_FAILURE(DashWhen(true));
  EXPECT_EQ(Level()->CurrentGameState == GameState::GAME || Level()->CurrentGameState == GameState::FINISH, true);
  EXPECT_GT(Game::Instance()->CurrentPoints(), points);

  EXPECT_EQ(Events("video_ads_available"), (std::vector<std::string>{Available("rewarded", "revive", true)}));
  EXPECT_EQ(Events("video_ads_started"), (std::vector<std::string>{R"({"ad_type":"rewarded","placement":"revive","connection":0})"}));
}

// The revive ad closed before its reward: the game-over panel comes back without the offer, and
// its tap restarts the level (the panel had hidden itself on the revive tap: nothing was left to
// tap before).
TEST_F(PlacementsTest, AReviveAdClosedBeforeItsRewardBringsTheGameOverPanelBackWithoutTheOffer) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL));
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  ASSERT_NO_FATAL_FAILURE(TapRevive());
  ASSERT_TRUE(StepUntil([this] { return AdUp(AdFormat::REWARDED); }, 60));
  AdvanceSeconds(1);
  ASSERT_TRUE(House().CanClose());
  ASSERT_NO_FATAL_FAILURE(TapAdClose());
  ASSERT_NO_FATAL_FAILURE(WaitForGameOverPanel());
  EXPECT_FALSE(ReviveOffered());
  EXPECT_EQ(Level()->CurrentGameState, GameState::GAME_OVER);
  EXPECT_EQ(engine::FindObjectsOfType<GameOverPanel>().size(), 1u);
  TapCentre();
  ASSERT_TRUE(StepUntil([this] { return Restarted() && Level()->CurrentGameState == GameState::GAME; }, 300));
}

// Two fingers on a full-screen ad pinch nothing behind it (the zoom reads the fingers directly,
// past the interface); the same pinch during a run zooms (and remembers the view).
TEST_F(PlacementsTest, APinchOnAFullScreenAdLeavesTheCameraAlone) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL));
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  CameraZoomRotate* zoom = Level()->CameraZoomRotate.Get();
  ASSERT_NE(zoom, nullptr);
  auto pinch = [this](float from) {
    engine::InputState& input = GetRuntime().GetInput();
    float half = from;
    input.PointerDown(0, {270 - half, 480});
    input.PointerDown(1, {270 + half, 480});
    Step();
    for (int i = 0; i < 20; ++i) {
      half += 5;
      input.PointerMove(0, {270 - half, 480});
      input.PointerMove(1, {270 + half, 480});
      Step();
    }
    input.PointerUp(0, {270 - half, 480});
    input.PointerUp(1, {270 + half, 480});
    Step(2);
  };
  ASSERT_FALSE(zoom->LastCameraPos);
  pinch(100);
  ASSERT_TRUE(zoom->LastCameraPos) << "the pinch zooms nothing without an ad";
  const engine::Vector3 zoomed = *zoom->LastCameraPos;
  Ads()->ShowRewardedAd(AdsManager::NEXT_LEVEL, false);
  ASSERT_TRUE(AdUp(AdFormat::REWARDED));
  pinch(20);
  ASSERT_TRUE(zoom->LastCameraPos);
  EXPECT_LT((*zoom->LastCameraPos - zoomed).Magnitude(), 1e-4f) << "a pinch on the ad zoomed the camera";
}

// Ads that fail to display after they were reported ready: each waiting flow goes on as if the ad
// had been closed, with the service's warning and one line saying so.
struct DisplayFailureCase {
  const char* name;
  const char* placement;
};

class DisplayFailureTest : public PlacementsTest, public ::testing::WithParamInterface<DisplayFailureCase> {};

TEST_P(DisplayFailureTest, TheWaitingFlowGoesOn) {
  const std::string placement = GetParam().placement;
  const bool next_level = placement == AdsManager::NEXT_LEVEL;
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::FAIL_DISPLAY, {.ads_free = 1, .level_total = next_level ? 1 : 2}));
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  if (next_level) {
    ASSERT_NO_FATAL_FAILURE(FinishLevel());
    ASSERT_NO_FATAL_FAILURE(TapFinishPanelAway());
    ASSERT_NO_FATAL_FAILURE(TapStartOverlay());
    ASSERT_TRUE(StepUntil([] { return Level()->CurrentGameState == GameState::GAME; }, 10)) << "the next level did not load";
    EXPECT_TRUE(Log().Contains("OnRewardedAdFailedToDisplayEvent"));
    EXPECT_TRUE(Log().Contains("The rewarded ad did not display; the game goes on as if it had been closed"));
  } else {
    ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
    ASSERT_TRUE(ReviveOffered());
    if (placement == AdsManager::REVIVE) {
      ASSERT_NO_FATAL_FAILURE(TapRevive());
      ASSERT_NO_FATAL_FAILURE(WaitForGameOverPanel());
      EXPECT_FALSE(ReviveOffered());
      EXPECT_TRUE(Log().Contains("OnRewardedAdFailedToDisplayEvent"));
      EXPECT_TRUE(Log().Contains("The rewarded ad did not display; the game goes on as if it had been closed"));
    }
    TapCentre();
    ASSERT_TRUE(StepUntil([this] { return Restarted() && Level()->CurrentGameState == GameState::GAME; }, 300))
        << "the level did not restart";
    if (placement == AdsManager::RESTART_LEVEL) {
      EXPECT_EQ(Events("video_ads_started").size(), 1u) << "the interstitial was asked for";
      EXPECT_TRUE(Log().Contains("InterstitialFailedToDisplayEvent"));
      EXPECT_TRUE(Log().Contains("The interstitial did not display; the game goes on as if it had been closed"));
    }
  }
  EXPECT_FALSE(House().IsShowingFullScreenAd());
  // Reloaded at once, and ready again after the loading time.
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
}

INSTANTIATE_TEST_SUITE_P(Placements, DisplayFailureTest,
                         ::testing::Values(DisplayFailureCase{"RestartInterstitial", AdsManager::RESTART_LEVEL},
                                           DisplayFailureCase{"NextLevelRewarded", AdsManager::NEXT_LEVEL},
                                           DisplayFailureCase{"ReviveRewarded", AdsManager::REVIVE}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Brannoc
