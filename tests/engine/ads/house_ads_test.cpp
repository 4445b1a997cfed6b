// The desktop ad service on the real headless runtime: what each failure mode answers to loading
// and showing, the countdowns and the close button, the reward, input held back from the game
// below, notifications only ever raised by the frame, the banner's place in the safe area, and
// unscaled time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/field_codec.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/scene/scene_manager.h"
#include "tests/engine/ads/ads_fixture.h"

namespace engine::testing {
namespace {

using Names = std::vector<std::string>;

// Stands for the game's components: each Update it answers the back key as the game's handler does
// (only while no full-screen ad is up) and notes a frame in which no ad was reported up although
// the last one's Hidden had not been raised yet.
class GameWatcher : public Component {
  BRANNOC_COMPONENT(GameWatcher)

 public:
  // Counts frames in which the back key went down while no ad was reported up; a key press the ad
  // takes for itself must leave it unchanged.
  int Backs = 0;
  // Goes up once per frame, so a gap of three frames would count as 3; the test wants 0.
  int Gaps = 0;
  // Not set here: the test's listeners turn it on at InterstitialDisplayed and off at
  // InterstitialHidden.
  bool AwaitingHidden = false;
  void Update() override {
    // Asked once per Update, so that both checks below judge the same answer even if the service
    // changes later in the frame.
    const bool up = Ads::Service().IsShowingFullScreenAd();
    if (!up && AwaitingHidden) ++Gaps;
    if (!up && Input::GetKeyDown(KeyCode::ESCAPE)) ++Backs;
  }
};
BRANNOC_REGISTER_COMPONENT(GameWatcher) {}

// ---- the failure modes ---------------------------------------------------------------------

struct ModeCase {
  const char* Name;
  AdFailureMode Mode;
  // Simulated seconds, not waiting time. For the mode that never answers it is simply a long
  // stretch in which nothing may arrive.
  float LoadSeconds;    // until both loads have answered
  Names AfterLoad;      // what initialising and loading both formats brought
  bool Ready;           // both are ready then
  // The test also reads this list to decide whether the interstitial went up and has to be closed
  // before the rewarded ad's turn.
  Names AfterShowInter; // the frame after ShowInterstitial
  Names AfterShowRewarded;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.Name; }

// Holds no state of its own; it only ties the test body to the table through GetParam().
class HouseAdModes : public ::testing::TestWithParam<ModeCase> {};

// Walks one mode through load, show interstitial, close it if it came up, and show rewarded.
// Take() empties the log each time, so every comparison covers only what arrived since the one
// before.
TEST_P(HouseAdModes, LoadingAndShowingAnswerAsTheModeSays) {
  const ModeCase& c = GetParam();
  AdsFixture f(c.Mode);
  f.InitializeAndLoadBoth();
  // In the None case 20 seconds pass and the expected list is still empty: not even Initialized is
  // raised.
  f.Run().AdvanceSeconds(c.LoadSeconds);
  EXPECT_EQ(f.Take(), c.AfterLoad);
  EXPECT_EQ(f.Ads().IsInterstitialReady(kInterUnit), c.Ready);
  EXPECT_EQ(f.Ads().IsRewardedReady(kRewardedUnit), c.Ready);
  // Readiness belongs to a unit of one format, so the interstitial query must say no to the
  // rewarded unit's id even when that unit has loaded.
  EXPECT_FALSE(f.Ads().IsInterstitialReady(kRewardedUnit)) << "ready for the other unit";

  // Called in every mode, ready or not. With nothing loaded (FailLoad, None) the show must still
  // answer, with a display failure, so that a caller waiting for an answer gets one.
  f.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });
  // The call itself raises nothing; this one frame delivers the answer.
  f.Run().Step();
  EXPECT_EQ(f.Take(), c.AfterShowInter);
  // True for Normal and Slow, false for the other three rows.
  const bool shows = c.AfterShowInter == Names{"InterstitialDisplayed"};
  EXPECT_EQ(f.Ads().IsShowingFullScreenAd(), shows);
  // A shown ad, or one that failed to show, is used up.
  EXPECT_FALSE(f.Ads().IsInterstitialReady(kInterUnit));
  if (shows) {
    // The close button takes no tap before the countdown is over; the extra tenth of a second puts
    // the tap clearly past it. The ad must be closed here, because a rewarded show while it is up
    // would fail.
    f.Run().AdvanceSeconds(HouseAdService::kInterstitialSeconds + 0.1f);
    f.TapClose();
    EXPECT_EQ(f.Take(), Names{"InterstitialHidden"});
  }

  // Where this ad does come up it is left open: the test ends with it on the screen.
  f.Call([](HouseAdService& a) { a.ShowRewarded(kRewardedUnit); });
  f.Run().Step();
  EXPECT_EQ(f.Take(), c.AfterShowRewarded);
  EXPECT_FALSE(f.Ads().IsRewardedReady(kRewardedUnit));
  EXPECT_EQ(f.RaisedInsideACall(), 0);
}

// One row per failure mode. The last argument names each instance after its row, and GoogleTest
// needs those names to be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Table, HouseAdModes,
    ::testing::Values(
        ModeCase{"Normal", AdFailureMode::NORMAL, 1.6f, {"Initialized", "InterstitialLoaded", "RewardedLoaded"}, true,
                 {"InterstitialDisplayed"}, {"RewardedDisplayed"}},
        ModeCase{"FailLoad", AdFailureMode::FAIL_LOAD, 1.6f, {"Initialized", "InterstitialLoadFailed", "RewardedLoadFailed"},
                 false, {"InterstitialDisplayFailed"}, {"RewardedDisplayFailed"}},
        ModeCase{"FailDisplay", AdFailureMode::FAIL_DISPLAY, 1.6f, {"Initialized", "InterstitialLoaded", "RewardedLoaded"},
                 true, {"InterstitialDisplayFailed"}, {"RewardedDisplayFailed"}},
        ModeCase{"None", AdFailureMode::NONE, 20.0f, {}, false, {"InterstitialDisplayFailed"}, {"RewardedDisplayFailed"}},
        ModeCase{"Slow", AdFailureMode::SLOW, 12.1f, {"Initialized", "InterstitialLoaded", "RewardedLoaded"}, true,
                 {"InterstitialDisplayed"}, {"RewardedDisplayed"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HouseAdTiming, InitialisingAndLoadingTakeTheirMoment) {
  AdsFixture f;
  f.InitializeAndLoadBoth();
  // Stops 0.05 s short of the moment; the next advance of 0.1 s ends 0.05 s past it, so the change
  // is pinned to a tenth of a second.
  f.Run().AdvanceSeconds(HouseAdService::kInitializeSeconds - 0.05f);
  EXPECT_FALSE(f.Ads().IsInitialized());
  EXPECT_TRUE(f.Take().empty());
  f.Run().AdvanceSeconds(0.1f);
  EXPECT_TRUE(f.Ads().IsInitialized());
  EXPECT_EQ(f.Take(), Names{"Initialized"});
  // The load's time runs from the call, not from Initialized. The clock now stands at initialise
  // time + load time - 0.35 s, and the ad must not be ready yet.
  f.Run().AdvanceSeconds(HouseAdService::kLoadSeconds - 0.4f);
  EXPECT_FALSE(f.Ads().IsInterstitialReady(kInterUnit));
  // Now at initialise time + load time - 0.05 s. A load that waited for initialising to finish
  // would still be short by that 0.05 s, so being ready here shows that the two run side by side.
  f.Run().AdvanceSeconds(0.3f);
  EXPECT_TRUE(f.Ads().IsInterstitialReady(kInterUnit));
}

TEST(HouseAdTiming, SlowLoadsAreStillLoadingAtTheNormalMoment) {
  AdsFixture f(AdFailureMode::SLOW);
  f.InitializeAndLoadBoth();
  // Four times the normal load time brings only Initialized: the slow mode holds back the loads,
  // not the initialising.
  f.Run().AdvanceSeconds(HouseAdService::kLoadSeconds * 4);
  EXPECT_EQ(f.Take(), Names{"Initialized"});
  EXPECT_FALSE(f.Ads().IsRewardedReady(kRewardedUnit));
}

TEST(HouseAdTiming, SlowMotionSlowsNeitherLoadingNorTheCountdown) {
  AdsFixture f;
  // At this scale a clock fed with scaled time would have counted only a twentieth of each wait
  // below, and both the loads and the reward would be missing from the log.
  Time::SetTimeScale(0.05f);
  f.InitializeAndLoadBoth();
  f.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
  EXPECT_TRUE(f.Ads().IsRewardedReady(kRewardedUnit));
  f.Call([](HouseAdService& a) { a.ShowRewarded(kRewardedUnit); });
  f.Run().AdvanceSeconds(HouseAdService::kRewardedSeconds + 0.1f);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas in the list would otherwise split the macro's arguments.
  EXPECT_EQ(f.Take(), (Names{"Initialized", "InterstitialLoaded", "RewardedLoaded", "RewardedDisplayed", "RewardReceived"}));
}

TEST(HouseAdLoading, LoadingAgainWhileLoadingOrLoadedChangesNothing) {
  AdsFixture f;
  // Loads without Initialize: the load still completes, and the log later holds no Initialized.
  f.Call([](HouseAdService& a) { a.LoadInterstitial(kInterUnit); });
  f.Run().AdvanceSeconds(1.0f);
  // A second load does not restart the first one's moment, nor bring a second notification.
  f.Call([](HouseAdService& a) { a.LoadInterstitial(kInterUnit); });
  // 1.6 s after the first call but only 0.6 s after the second. Ready now means that the first
  // call's clock kept running.
  f.Run().AdvanceSeconds(0.6f);
  EXPECT_TRUE(f.Ads().IsInterstitialReady(kInterUnit));
  // This time the ad is already loaded. The 3 s that follow are ample for a needless second load
  // to betray itself by another notification.
  f.Call([](HouseAdService& a) { a.LoadInterstitial(kInterUnit); });
  f.Run().AdvanceSeconds(3.0f);
  EXPECT_EQ(f.Take(), Names{"InterstitialLoaded"});
  EXPECT_TRUE(f.Ads().IsInterstitialReady(kInterUnit));
  // Shown and closed, the unit loads afresh.
  f.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });
  f.Run().AdvanceSeconds(HouseAdService::kInterstitialSeconds + 0.1f);
  f.TapClose();
  f.Call([](HouseAdService& a) { a.LoadInterstitial(kInterUnit); });
  f.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
  // The new load brings its own InterstitialLoaded, which shows that closing left the unit free to
  // load and not stuck as loading or loaded.
  EXPECT_EQ(f.Take(), (Names{"InterstitialDisplayed", "InterstitialHidden", "InterstitialLoaded"}));
}

TEST(HouseAdLoading, TheFailureCarriesANoFillError) {
  AdsFixture f(AdFailureMode::FAIL_LOAD);
  AdError error;
  std::string unit;
  // Added beside the fixture's own listener, which notes only the name; this one keeps the
  // arguments. It needs no Call(), since adding a listener is not expected to raise anything.
  f.Ads().RewardedLoadFailed.Add([&](const std::string& u, const AdError& e) {
    unit = u;
    error = e;
  });
  f.Call([](HouseAdService& a) { a.LoadRewarded(kRewardedUnit); });
  f.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
  EXPECT_EQ(unit, kRewardedUnit);
  EXPECT_EQ(error.Code, HouseAdService::kErrorNoFill);
  // Looks for the phrase only, so the rest of the message can be reworded freely.
  EXPECT_NE(error.Message.find("no fill"), std::string::npos) << error.Message;
  // A retry is a fresh load that fails again after the same moment.
  f.Call([](HouseAdService& a) { a.LoadRewarded(kRewardedUnit); });
  f.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
  // One failure for each request: the service neither retries by itself nor stays blocked after
  // failing.
  EXPECT_EQ(f.Take(), (Names{"RewardedLoadFailed", "RewardedLoadFailed"}));
}

// ---- notifications come from the frame -----------------------------------------------------

TEST(HouseAdNotifications, NeverInsideTheCallThatCausedThem) {
  AdsFixture f;
  // A listener that shows again from inside its own notification: the second failure is raised by
  // a later frame, not from inside the listener's call.
  int depth = 0, failures = 0, nested = 0;
  // depth is above 0 only while this listener runs. A second failure raised straight from the
  // ShowInterstitial below would enter with depth 1 and make nested 1; raised by a later frame, it
  // enters with depth 0.
  f.Ads().InterstitialDisplayFailed.Add([&](const AdInfo&, const AdError&) {
    ++failures;
    if (depth > 0) ++nested;
    ++depth;
    // Only the first failure shows again; without the condition every failure would ask for the
    // next one without end.
    if (failures == 1) f.Ads().ShowInterstitial(kInterUnit);
    --depth;
  });
  f.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });  // nothing loaded
  EXPECT_TRUE(f.Log().empty());
  f.Run().Step();
  // Still 1 after a whole frame: the failure queued by the listener waits for the next frame and
  // is not drained in the same one.
  EXPECT_EQ(failures, 1);
  f.Run().Step();
  EXPECT_EQ(failures, 2);
  EXPECT_EQ(nested, 0);

  // The listener stays attached, but failures is already 2, so it will not show anything by itself
  // from here on.
  f.InitializeAndLoadBoth();
  f.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
  f.Call([](HouseAdService& a) { a.ShowRewarded(kRewardedUnit); });
  EXPECT_TRUE(f.Ads().IsShowingFullScreenAd());  // on the screen at once,
  // RewardedDisplayed must be absent here: the ad's state changes inside the call, its
  // announcement does not.
  EXPECT_EQ(f.Take(), (Names{"InterstitialDisplayFailed", "InterstitialDisplayFailed", "Initialized", "InterstitialLoaded",
                             "RewardedLoaded"}));
  f.Run().Step();
  EXPECT_EQ(f.Take(), Names{"RewardedDisplayed"});  // announced by the frame
  EXPECT_EQ(f.RaisedInsideACall(), 0);
}

TEST(HouseAdNotifications, AShowWhileAnotherAdIsUpFailsAndKeepsItsAd) {
  AdsFixture f;
  f.InitializeAndLoadBoth();
  f.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
  f.Take();
  // Both shows happen before any frame runs, so the second is judged against the state the first
  // left at once, not against a notification.
  f.Call([](HouseAdService& a) {
    a.ShowRewarded(kRewardedUnit);
    a.ShowInterstitial(kInterUnit);
  });
  f.Run().Step();
  // The two answers keep the order of the calls, though one frame delivers both.
  EXPECT_EQ(f.Take(), (Names{"RewardedDisplayed", "InterstitialDisplayFailed"}));
  EXPECT_EQ(f.Ads().ShowingFormat(), AdFormat::REWARDED);
  // Unlike a failure in the FailDisplay mode, which uses the ad up, a show refused because another
  // ad is up leaves the loaded ad for later.
  EXPECT_TRUE(f.Ads().IsInterstitialReady(kInterUnit));
}

// ---- the full-screen panel -----------------------------------------------------------------

class HouseAdPanel : public ::testing::Test {
 protected:
  // Each test starts with both formats loaded and an empty log, so its first Take() begins with
  // the notifications of its own show.
  void SetUp() override {
    f_.InitializeAndLoadBoth();
    f_.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
    f_.Take();
  }
  // Looked up anew on each call because the panel's objects are gone once the ad closes; a kept
  // pointer would dangle. Null means that no panel is up.
  static Button* CloseButton() {
    Object* o = Object::Find(HouseAdService::kCloseButton);
    return o ? o->GetComponent<Button>() : nullptr;
  }
  // Empty when there is no panel or no label, so a comparison fails with a readable message and
  // not a crash.
  static std::string CloseLabel() {
    Object* o = Object::Find(HouseAdService::kCloseButton);
    Text* t = o ? o->GetComponentInChildren<Text>() : nullptr;
    return t ? t->GetText() : "";
  }
  AdsFixture f_;
};

TEST_F(HouseAdPanel, RewardedWatchedToTheEndGrantsTheRewardBeforeItCloses) {
  f_.Call([](HouseAdService& a) { a.ShowRewarded(kRewardedUnit); });
  // 0.2 s before the end there must be no reward; the 0.3 s added next ends 0.1 s past it.
  f_.Run().AdvanceSeconds(HouseAdService::kRewardedSeconds - 0.2f);
  EXPECT_EQ(f_.Take(), Names{"RewardedDisplayed"});
  f_.Run().AdvanceSeconds(0.3f);
  EXPECT_EQ(f_.Take(), Names{"RewardReceived"});
  // The reward does not close the ad: the player does.
  EXPECT_TRUE(f_.Ads().IsShowingFullScreenAd());
  // Left open for longer, the finished ad must not grant its reward a second time.
  f_.Run().AdvanceSeconds(2.0f);
  EXPECT_TRUE(f_.Take().empty());
  f_.TapClose();
  EXPECT_EQ(f_.Take(), Names{"RewardedHidden"});
  EXPECT_FALSE(f_.Ads().IsShowingFullScreenAd());
  EXPECT_EQ(Object::Find(HouseAdService::kCanvas), nullptr) << "the panel stays up after closing";
}

TEST_F(HouseAdPanel, RewardedClosedEarlyGivesNoReward) {
  f_.Call([](HouseAdService& a) { a.ShowRewarded(kRewardedUnit); });
  f_.Run().AdvanceSeconds(3.0f);
  ASSERT_NE(CloseButton(), nullptr);
  EXPECT_TRUE(CloseButton()->IsInteractable()) << "a rewarded ad may be closed at once";
  f_.TapClose();
  // Lets the whole running time pass after the close. A countdown that went on behind the closed
  // panel would raise RewardReceived here.
  f_.Run().AdvanceSeconds(HouseAdService::kRewardedSeconds);
  EXPECT_EQ(f_.Take(), (Names{"RewardedDisplayed", "RewardedHidden"}));
}

TEST_F(HouseAdPanel, TappingTheRewardedCardIsAClick) {
  f_.Call([](HouseAdService& a) { a.ShowRewarded(kRewardedUnit); });
  // Gives the ad a frame before the tap, so RewardedDisplayed comes ahead of the click in the log.
  f_.Run().Step();
  f_.Tap(AdsFixture::CentreOf(HouseAdService::kCard));
  EXPECT_EQ(f_.Take(), (Names{"RewardedDisplayed", "RewardedClicked"}));
  EXPECT_TRUE(f_.Ads().IsShowingFullScreenAd());
}

TEST_F(HouseAdPanel, InterstitialClosesOnlyAfterItsCountdown) {
  f_.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });
  f_.Run().Step();
  // The label rounds the remaining time up: a frame into the 5 seconds just under 5 are left and
  // it reads 5, and two seconds later just under 3 are left and it reads 3. Rounding down would
  // give 4 and 2.
  EXPECT_EQ(CloseLabel(), "5");
  ASSERT_NE(CloseButton(), nullptr);
  EXPECT_FALSE(CloseButton()->IsInteractable());
  // No rectangle is given out while the button cannot be used, so a caller cannot mistake a locked
  // button for one worth tapping.
  EXPECT_FALSE(f_.Ads().CloseButtonScreenRect().has_value());
  f_.Run().AdvanceSeconds(2.0f);
  EXPECT_EQ(CloseLabel(), "3");
  // Neither a tap on the button nor the back key closes it yet.
  f_.TapClose();
  f_.Run().PressKey(KeyCode::ESCAPE);
  f_.Run().Step();
  EXPECT_TRUE(f_.Ads().IsShowingFullScreenAd());
  // With the 2 s above this makes up the full countdown; the frames spent on the tap and the key
  // carry it past the end.
  f_.Run().AdvanceSeconds(HouseAdService::kInterstitialSeconds - 2.0f);
  EXPECT_TRUE(CloseButton()->IsInteractable());
  EXPECT_EQ(CloseLabel(), "\xC3\x97");
  // The early tap and back key left no trace: still no Hidden, only the first announcement.
  EXPECT_EQ(f_.Take(), Names{"InterstitialDisplayed"});
  // The rectangle a bot taps: the button's, in the top-right corner.
  const std::optional<Rect> rect = f_.Ads().CloseButtonScreenRect();
  // Fatal on purpose, as the lines below dereference the rectangle.
  ASSERT_TRUE(rect.has_value());
  EXPECT_EQ(*rect, CloseButton()->GetObject().GetComponent<RectTransform>()->ScreenRect());
  // Screen y grows upwards, so beyond 270 across and 480 up on the 540 x 960 screen is the
  // top-right quarter.
  EXPECT_GT(rect->x, 540 / 2);
  EXPECT_GT(rect->y, 960 / 2);
  f_.Tap({rect->x + rect->width / 2, rect->y + rect->height / 2});
  EXPECT_EQ(f_.Take(), Names{"InterstitialHidden"});
}

TEST_F(HouseAdPanel, TheBackKeyClosesAnAdThatMayBeClosedAndNeverReachesTheGame) {
  auto* game = Object::Create("Game")->AddComponent<GameWatcher>();
  // The flag is on exactly between the two notifications, which is the stretch in which the game
  // must see the ad reported as up.
  f_.Ads().InterstitialDisplayed.Add([game](const AdInfo&) { game->AwaitingHidden = true; });
  f_.Ads().InterstitialHidden.Add([game](const AdInfo&) { game->AwaitingHidden = false; });
  f_.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });
  f_.Run().Step();
  // During the countdown the key is swallowed: the ad stays and the game does not hear it.
  f_.Run().PressKey(KeyCode::ESCAPE);
  // Two frames, so that a key passed on to the game one frame late would be counted too.
  f_.Run().Step(2);
  EXPECT_TRUE(f_.Ads().IsShowingFullScreenAd());
  f_.Run().AdvanceSeconds(HouseAdService::kInterstitialSeconds);
  f_.Run().PressKey(KeyCode::ESCAPE);
  f_.Run().Step(2);
  EXPECT_EQ(f_.Take(), (Names{"InterstitialDisplayed", "InterstitialHidden"}));
  // Holds for both presses so far: the one refused during the countdown and the one that closed
  // the ad.
  EXPECT_EQ(game->Backs, 0) << "the back key that closed the ad reached the game";
  f_.Run().PressKey(KeyCode::ESCAPE);
  f_.Run().Step(2);
  // Also proves that the watcher does hear the key; without this the zero above could come from a
  // watcher that never runs.
  EXPECT_EQ(game->Backs, 1) << "the game hears the back key again once the ad is gone";

  // The close button: the game never sees the ad gone before its Hidden has been raised.
  f_.Call([](HouseAdService& a) { a.LoadInterstitial(kInterUnit); });
  f_.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
  f_.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });
  f_.Run().AdvanceSeconds(HouseAdService::kInterstitialSeconds + 0.1f);
  f_.TapClose();
  f_.Run().Step(2);
  EXPECT_EQ(f_.Take(), (Names{"InterstitialLoaded", "InterstitialDisplayed", "InterstitialHidden"}));
  // A gap would be a frame reporting no ad before Hidden was raised, when a game might resume too
  // early.
  EXPECT_EQ(game->Gaps, 0);
  EXPECT_FALSE(f_.Ads().IsShowingFullScreenAd());
}

TEST_F(HouseAdPanel, CoversTheScreenAboveEveryGameCanvasAndTakesItsTaps) {
  // A game button filling the screen on a high canvas (the loading cover's kind of order).
  Object* root = Object::Create("GameCanvas");
  root->AddComponent<Canvas>()->SetSortingOrder(1000);
  Object* o = Object::Create("GameButton", &root->GetTransform());
  o->AddComponent<RectTransform>()->Stretch();
  o->AddComponent<Image>();
  int clicks = 0;
  o->AddComponent<Button>()->OnClick.Add([&] { ++clicks; });
  // The centre, two opposite corners, the middle of the bottom edge and the button's own centre:
  // an ad covering only part of the screen would let one of them through.
  const Vector2 points[] = {{270, 480}, {5, 5}, {535, 955}, {270, 20}, AdsFixture::CentreOf("GameButton")};
  // Shows first that the button works, since otherwise an unchanged count under the ad would prove
  // nothing.
  f_.Tap(points[0]);
  EXPECT_EQ(clicks, 1) << "the game button takes taps while no ad is up";

  f_.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });
  // Each tap takes two frames, so the five of them fall within the countdown and none can close
  // the ad.
  for (Vector2 p : points) f_.Tap(p);
  EXPECT_EQ(clicks, 1) << "a tap went through the ad";
  f_.Run().AdvanceSeconds(HouseAdService::kInterstitialSeconds);
  f_.TapClose();
  EXPECT_EQ(clicks, 1) << "the close tap went through";
  // The cover leaves nothing behind that still swallows taps.
  f_.Tap(points[0]);
  EXPECT_EQ(clicks, 2);
}

TEST_F(HouseAdPanel, SurvivesASceneLoadWhileShowing) {
  SceneManager::Register("AdsNextScene", [] { Object::Create("SceneThing"); });
  f_.Call([](HouseAdService& a) { a.ShowRewarded(kRewardedUnit); });
  f_.Run().Step();
  f_.Run().LoadScene("AdsNextScene");
  // The reward still arrives after this, so the countdown keeps running through the change of
  // scene.
  f_.Run().AdvanceSeconds(HouseAdService::kRewardedSeconds);
  // Fatal, because TapClose needs a panel that is still there to find its button.
  ASSERT_NE(Object::Find(HouseAdService::kCanvas), nullptr);
  f_.TapClose();
  EXPECT_EQ(f_.Take(), (Names{"RewardedDisplayed", "RewardReceived", "RewardedHidden"}));
  // And shows again in the new scene.
  f_.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });
  f_.Run().Step();
  EXPECT_NE(Object::Find(HouseAdService::kCanvas), nullptr);
  EXPECT_EQ(f_.Take(), Names{"InterstitialDisplayed"});
}

TEST_F(HouseAdPanel, ShowsTheCreativesInTurnAndADefaultCardWithoutThem) {
  auto title = [] {
    Object* o = Object::Find(HouseAdService::kTitle);
    return o ? o->GetComponent<Text>()->GetText() : std::string("(none)");
  };
  f_.Call([](HouseAdService& a) { a.ShowInterstitial(kInterUnit); });
  f_.Run().Step();
  EXPECT_EQ(title(), "Brannoc") << "the default card names the application";
  f_.Run().AdvanceSeconds(HouseAdService::kInterstitialSeconds);
  f_.TapClose();

  const Color teal = Color::FromBytes(0x2E, 0xC4, 0xB6);
  f_.Ads().SetCreatives({{"Forest", "Twelve new levels", teal}, {"Desert", "Hot sand", Color::FromBytes(0xE0, 0x8A, 0x2E)}});
  std::vector<std::string> seen;
  // Three rounds over two creatives take the first, the second and the first again, so the third
  // round checks the wrap back to the start.
  for (int i = 0; i < 3; ++i) {
    // Changes nothing in the first round, as SetUp has already loaded this unit. That ad was
    // loaded before SetCreatives and still shows Forest, so the card is not fixed at load time.
    f_.Call([](HouseAdService& a) { a.LoadRewarded(kRewardedUnit); });
    f_.Run().AdvanceSeconds(HouseAdService::kLoadSeconds + 0.1f);
    f_.Call([](HouseAdService& a) { a.ShowRewarded(kRewardedUnit); });
    f_.Run().Step();
    seen.push_back(title());
    if (i == 0) {
      const Color c = Object::Find(HouseAdService::kCard)->GetComponent<Image>()->GetColor();
      EXPECT_EQ(c, teal);
    }
    // No waiting is needed: a rewarded ad can be closed from the start.
    f_.TapClose();
  }
  EXPECT_EQ(seen, (Names{"Forest", "Desert", "Forest"}));
}

// ---- the banner ----------------------------------------------------------------------------

struct BannerCase {
  const char* Name;
  // Written as x,y,width,height in pixels from the bottom-left. "0,34,540,880" leaves 34 below and
  // 960 - 34 - 880 = 46 above.
  const char* SafeArea;  // BRANNOC_SAFE_AREA, or null
  Rect Safe;             // the safe area it gives on a 540 x 960 screen
  BannerPosition Position = BannerPosition::BOTTOM_CENTER;
};

void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.Name; }

class HouseAdBanner : public ::testing::TestWithParam<BannerCase> {
 protected:
  void SetUp() override {
    // Runs before the test body builds its fixture, so the runtime starts with the insets already
    // in place. A null value leaves the variable unset, which stands for the whole screen.
    if (GetParam().SafeArea) setenv("BRANNOC_SAFE_AREA", GetParam().SafeArea, 1);
  }
  // The environment belongs to the whole process: left set, it would shift the layout in tests
  // that run later.
  void TearDown() override { unsetenv("BRANNOC_SAFE_AREA"); }
};

TEST_P(HouseAdBanner, SitsAtTheEdgeOfTheSafeAreaTheFullWidth) {
  const Rect safe = GetParam().Safe;
  AdsFixture f;
  const BannerPosition position = GetParam().Position;
  f.Call([position](HouseAdService& a) {
    a.CreateBanner(kBannerUnit, position);
    a.SetBannerBackgroundColor(kBannerUnit, {1, 1, 1, 0});
    a.ShowBanner(kBannerUnit);
  });
  f.Run().Step();
  EXPECT_TRUE(f.Ads().IsBannerShown());
  Object* banner = Object::Find(HouseAdService::kBanner);
  ASSERT_NE(banner, nullptr);
  const Rect r = banner->GetComponent<RectTransform>()->ScreenRect();
  // 132 units of a 1080-wide reference on a 540-wide screen.
  EXPECT_NEAR(r.height, HouseAdService::kBannerHeight * 540 / 1080, 0.5f);
  // With the notch insets the safe area spans 34 to 914, so a top banner covers 848 to 914 and a
  // bottom one 34 to 100.
  if (position == BannerPosition::TOP_CENTER) EXPECT_NEAR(r.y + r.height, safe.y + safe.height, 0.5f);
  else EXPECT_NEAR(r.y, safe.y, 0.5f);
  EXPECT_NEAR(r.x, safe.x, 0.5f);
  EXPECT_NEAR(r.width, safe.width, 0.5f);
  // The colour is kept as set, alpha 0 included, and is not replaced by an opaque default.
  EXPECT_EQ(banner->GetComponent<Image>()->GetColor(), Color(1, 1, 1, 0));
  // Asked through the interface, as the game keeps its controls clear of it.
  const AdService& service = Ads::Service();
  EXPECT_EQ(service.BannerScreenRect(), std::optional<Rect>(r));
  // Over the game's canvases, under a full-screen ad.
  auto* canvas = Object::Find(HouseAdService::kBannerCanvas)->GetComponent<Canvas>();
  EXPECT_GT(canvas->SortingOrder(), 1000);
  EXPECT_LT(canvas->SortingOrder(), HouseAdService::kFullScreenSortingOrder);
  const auto* text = Object::Find(HouseAdService::kBannerText)->GetComponent<Text>();
  EXPECT_FALSE(text->GetText().empty());

  f.Call([](HouseAdService& a) { a.HideBanner(kBannerUnit); });
  f.Run().Step();
  EXPECT_FALSE(f.Ads().IsBannerShown());
  // Hiding takes the strip out of the scene, and the rectangle goes with it, so the game can claim
  // the space back.
  EXPECT_EQ(Object::Find(HouseAdService::kBanner), nullptr);
  EXPECT_FALSE(f.Ads().BannerScreenRect().has_value());
  EXPECT_TRUE(f.Take().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, HouseAdBanner,
                         ::testing::Values(BannerCase{"WholeScreen", nullptr, {0, 0, 540, 960}},
                                           // A notch at the top and a 34-pixel home bar at the bottom.
                                           BannerCase{"NotchAndBottomInset", "0,34,540,880", {0, 34, 540, 880}},
                                           BannerCase{"SideInsets", "30,20,480,920", {30, 20, 480, 920}},
                                           BannerCase{"TopBelowTheNotch", "0,34,540,880", {0, 34, 540, 880}, BannerPosition::TOP_CENTER}),
                         [](const auto& info) { return std::string(info.param.Name); });

// CreateBanner has to come before ShowBanner; a show without it is ignored quietly, without making
// a banner of its own.
TEST(HouseAdBannerUse, ShowingABannerThatWasNeverCreatedShowsNothing) {
  AdsFixture f;
  f.Call([](HouseAdService& a) { a.ShowBanner(kBannerUnit); });
  f.Run().Step();
  EXPECT_FALSE(f.Ads().IsBannerShown());
  EXPECT_EQ(Object::Find(HouseAdService::kBanner), nullptr);
}

// ---- the mode from the environment ---------------------------------------------------------

TEST(AdFailureModeFromEnvironment, ReadsBrannocAds) {
  // A null entry means the variable is not set at all. The last row shows that matching is
  // case-sensitive: the same word in capitals counts as unknown and falls back to NORMAL.
  const std::vector<std::pair<const char*, AdFailureMode>> table = {
      {nullptr, AdFailureMode::NORMAL},          {"", AdFailureMode::NORMAL},
      {"fail-load", AdFailureMode::FAIL_LOAD},   {"fail-display", AdFailureMode::FAIL_DISPLAY},
      {"none", AdFailureMode::NONE},             {"slow", AdFailureMode::SLOW},
      {"sideways", AdFailureMode::NORMAL},       {"FAIL-LOAD", AdFailureMode::NORMAL},
  };
  // Has to exist before the first read, or the line about 'sideways' would be missed.
  LogCapture log;
  for (const auto& [value, mode] : table) {
    if (value) setenv("BRANNOC_ADS", value, 1);
    else unsetenv("BRANNOC_ADS");
    EXPECT_EQ(AdFailureModeFromEnvironment(), mode) << (value ? value : "(unset)");
  }
  // An unknown value is said once, in one line that names it.
  setenv("BRANNOC_ADS", "FAIL-LOAD", 1);
  EXPECT_EQ(AdFailureModeFromEnvironment(), AdFailureMode::NORMAL);
  unsetenv("BRANNOC_ADS");
  const std::vector<std::string> lines = log.Lines();
  // Three reads met an unknown value, 'sideways' once and 'FAIL-LOAD' twice, yet there are two
  // lines: the repeat adds none. Fatal, as both lines are indexed below.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("'sideways'"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("'FAIL-LOAD'"), std::string::npos) << lines[1];
}

TEST(AdSystem, MakesAHouseServiceInTheModeOfTheEnvironment) {
  // Set before the runner is built, since the service is already in place, with its mode chosen,
  // once the constructor returns.
  setenv("BRANNOC_ADS", "fail-display", 1);
  HeadlessRunner run;
  auto* house = dynamic_cast<HouseAdService*>(&Ads::Service());
  // Cleared before the assertion: a failing ASSERT leaves the function at once and would hand the
  // setting on to later tests.
  unsetenv("BRANNOC_ADS");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->Mode(), AdFailureMode::FAIL_DISPLAY);
}

}  // namespace
}  // namespace engine::testing
