// The game with the house-ad service failing as a real one can: loads that fail (retried every
// 3 s, each failure warned of), no service at all, slow loading; and the banner, shown once when
// "Main" loads and the player's level has reached the free amount.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/time/time.h"
#include "game/content/locale_manager.h"
#include "game/visuals/color_parser.h"
#include "tests/game/ads/ads_fixture.h"

namespace Brannoc {
namespace {

using Testing::AdsFixture;
using Testing::AdsSetup;
using engine::HouseAdService;

class ServiceModesTest : public AdsFixture {
 protected:
  bool Restarted() const { return std::find(states_.begin(), states_.end(), GameState::RESTART) != states_.end(); }
  // A crash with no ad to offer, and the overlay's tap restarting the level at once.
  void CrashAndRestartWithoutAds() {
    ASSERT_NO_FATAL_FAILURE(BeginRun());
    ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
    EXPECT_FALSE(ReviveOffered());
    EXPECT_FALSE(Level()->ShowRevive());
    TapCentre();
    Step();
    EXPECT_FALSE(House().IsShowingFullScreenAd());
    ASSERT_TRUE(StepUntil([this] { return Restarted() && Level()->CurrentGameState == GameState::GAME; }, 300));
    EXPECT_TRUE(Events("video_ads_started").empty());
    EXPECT_EQ(Events("video_ads_available"), (std::vector<std::string>{Available("rewarded", "revive", false),
                                                                       Available("interstitial", "restart_level", false)}));
  }
};

// Every load fails: each failure is warned of and the same load tried again 3 s later (after the
// service's loading time), without end; the flows go on at once.
TEST_F(ServiceModesTest, FailedLoadsAreRetriedEveryThreeSecondsAndTheFlowsGoOnAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::FAIL_LOAD, {.level_total = 2}));
  // The frames at which a new warning of each kind appeared, over 12 s of the start screen.
  std::vector<int64_t> inter, rewarded;
  for (int i = 0; i < 12 * 60; ++i) {
    const size_t a = Log().Count("OnInterstitialFailedEvent"), b = Log().Count("OnRewardedAdFailedEvent");
    Step();
    if (Log().Count("OnInterstitialFailedEvent") > a) inter.push_back(Frame());
    if (Log().Count("OnRewardedAdFailedEvent") > b) rewarded.push_back(Frame());
  }
  ASSERT_GE(inter.size(), 2u);
  ASSERT_GE(rewarded.size(), 2u);
  const int period = int(60 * (AdNetworkComp::kReloadDelay + HouseAdService::kLoadSeconds));
  for (const auto* frames : {&inter, &rewarded})
    for (size_t k = 1; k < frames->size(); ++k) EXPECT_NEAR(double((*frames)[k] - (*frames)[k - 1]), period, 2) << k;
  EXPECT_FALSE(Network()->IsReady(AdsManager::INTERSTITIAL));
  ASSERT_NO_FATAL_FAILURE(CrashAndRestartWithoutAds());
}

// No ad service: nothing initialises, no ad is ever ready, no banner though the level allows one,
// nothing is warned of.
TEST_F(ServiceModesTest, WithoutAServiceNoAdIsEverReadyAndNoBannerShows) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NONE, {.banner_free = 1, .level_total = 2, .current_level = 1}));
  AdvanceSeconds(5);
  EXPECT_FALSE(House().IsInitialized());
  EXPECT_FALSE(Network()->IsReady(AdsManager::INTERSTITIAL));
  EXPECT_FALSE(Network()->IsReady(AdsManager::REWARDED));
  EXPECT_FALSE(House().IsBannerShown());
  EXPECT_EQ(engine::Object::Find(HouseAdService::kBanner), nullptr);
  ASSERT_NO_FATAL_FAILURE(CrashAndRestartWithoutAds());
  for (const char* warning : {"OnInterstitialFailedEvent", "OnRewardedAdFailedEvent", "InterstitialFailedToDisplayEvent",
                              "OnRewardedAdFailedToDisplayEvent"})
    EXPECT_FALSE(Log().Contains(warning)) << warning;
}

// Slow loading: a crash before the ads have loaded offers no revive and restarts at once; once
// they have, the next crash offers it.
TEST_F(ServiceModesTest, WhileAdsLoadSlowlyTheFlowsGoOnWithoutThem) {
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::SLOW, {.level_total = 2}));
  ASSERT_LT(engine::Time::TimeSinceStart(), HouseAdService::kSlowLoadSeconds);
  ASSERT_NO_FATAL_FAILURE(CrashAndRestartWithoutAds());
  ASSERT_TRUE(StepUntil([] { return Network()->IsReady(AdsManager::REWARDED); }, int(60 * HouseAdService::kSlowLoadSeconds) + 60));
  ASSERT_NO_FATAL_FAILURE(WaitUntilHeroTakesTaps());
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  EXPECT_TRUE(ReviveOffered());
}

// The house ads promote the packs: the first card is the first pack's, in the player's language
// and the colour of its obstacles.
struct CreativesCase {
  const char* lang;
  const char* title;
};

class CreativesTest : public AdsFixture, public ::testing::WithParamInterface<CreativesCase> {};

TEST_P(CreativesTest, TheFirstCardIsTheFirstPackInThePlayersLanguage) {
  lang_ = GetParam().lang;
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL));
  const engine::AdCreative card = House().NextCreative();
  EXPECT_EQ(card.Title, GetParam().title);
  EXPECT_EQ(card.Text, Game::Instance()->LocaleManager->Get("SID_PACK_0_TEXT"));
  EXPECT_NE(card.Text, "SID_PACK_0_TEXT");
  const engine::Color want = ColorParser::Parse(Game::Instance()->ConfigManager->AllLevelPacks.at(0)->WorldColorScheme->ObstaclesColor);
  EXPECT_NEAR(card.Colour.r, want.r, 1e-3);
  EXPECT_NEAR(card.Colour.g, want.g, 1e-3);
  EXPECT_NEAR(card.Colour.b, want.b, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Ads, CreativesTest,
                         ::testing::Values(CreativesCase{"en", "Meadow Run"}, CreativesCase{"ru", "Луговой забег"}),
                         [](const auto& info) { return std::string(info.param.lang); });

struct BannerCase {
  const char* name;
  int current_level;
  int banner_free;
  bool shown;
};

class BannerTest : public AdsFixture, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTest, ShowsWhenMainLoadsAtTheFreeLevel) {
  const BannerCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL, {.banner_free = c.banner_free, .current_level = c.current_level}));
  AdvanceSeconds(1);
  EXPECT_EQ(House().IsBannerShown(), c.shown);
  EXPECT_EQ(Ads()->BannerExists, c.shown);
  engine::Object* banner = engine::Object::Find(HouseAdService::kBanner);
  EXPECT_EQ(banner != nullptr && banner->ActiveInHierarchy(), c.shown);

  // The strip swallows taps on itself, so the start screen's buttons rise above it while it shows:
  // a tap low on each button still opens its panel.
  const std::optional<engine::Rect> strip = House().BannerScreenRect();
  GameUI* hud = Level()->GameUI.Get();
  UIManager* ui = Game::Instance()->UI.Get();
  for (engine::Button* button : {hud->SettingsButton.Get(), hud->HighScoreButton.Get()}) {
    const engine::Rect r = button->GetComponent<engine::RectTransform>()->ScreenRect();
    if (strip) {
      EXPECT_GE(r.y, strip->y + strip->height) << button->GetObject().Name() << " under the banner";
    }
    Tap(r.x + r.width / 2, r.y + r.height * 0.15f);
    Step(2);
    EXPECT_TRUE(ui->IsSomePanelOpened()) << "a tap low on " << button->GetObject().Name() << " opened nothing";
    ui->CloseTopPanel();
    AdvanceSeconds(1);
  }
}

INSTANTIATE_TEST_SUITE_P(Ads, BannerTest,
                         ::testing::Values(BannerCase{"FirstLevelFreeOfOne", 0, 1, false}, BannerCase{"SecondLevelFreeOfOne", 1, 1, true},
                                           BannerCase{"SecondLevelFreeOfTwo", 1, 2, false}, BannerCase{"FourthLevelFreeOfTwo", 3, 2, true},
                                           BannerCase{"FreeOfZero", 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The banner is decided when "Main" loads: none during the loading screen, none yet when the
// player reaches the free level during the run, and there at the next start.
TEST_F(ServiceModesTest, TheBannerWaitsForTheNextStartWhenTheFreeLevelIsReachedInARun) {
  // The packaged settings (the banner from the third level of a pack on), the second level.
  GameOptions options;
  options.ads = AdFailureMode::NORMAL;
  ASSERT_NO_FATAL_FAILURE(StartApp(options));
  UserProfile profile;
  profile.Name = "Player";
  profile.CurrentLevel = 1;
  profile.LevelTotal = 1;
  engine::Preferences::SetString(SaveManager::USER_PROFILE, profile.ToJson());
  ASSERT_TRUE(StepUntil([] { return Game::Exist() && Game::Instance()->ConfigManager->GeneralSettings; }, 600));
  ASSERT_EQ(Game::Instance()->ConfigManager->GetAdSettings()->BannerFreeAmount, 2);
  AdvanceSeconds(0.5f);
  ASSERT_NE(ActiveSceneName(), Constants::Scenes::MainScene);
  EXPECT_FALSE(House().IsBannerShown()) << "no banner over the loading screen";
  ASSERT_TRUE(StepUntil([this] { return ActiveSceneName() == Constants::Scenes::MainScene; }, 600));
  Step();
  ASSERT_EQ(Game::Instance()->CurrentLevelPlaying(), 1);
  EXPECT_FALSE(House().IsBannerShown());
  Level()->OnGameStateChange.Add([this](GameState s) { states_.push_back(s); });
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_NO_FATAL_FAILURE(FinishLevel());
  ASSERT_EQ(Game::Instance()->User->CurrentLevel, 2);
  Step(60);
  EXPECT_FALSE(House().IsBannerShown());
  RestartApp();
  Step(30);
  EXPECT_TRUE(House().IsBannerShown());
}

}  // namespace
}  // namespace Brannoc
