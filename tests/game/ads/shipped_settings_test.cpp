// The packaged ad settings as a player meets them: the bot plays from a first start, and once the
// free levels are behind it (and the first interstitial's interval from the start has run) a game
// over's restart shows the interstitial; a crash's revive offer, taken, plays the rewarded ad and
// the hero plays on. The figures (level, frame) are written to the test's output.
#include <algorithm>
#include <iostream>
#include <string>

#include "engine/time/time.h"
#include "tests/game/ads/ads_fixture.h"

namespace Brannoc {
namespace {

using Testing::AdsFixture;
using engine::AdFormat;

class ShippedSettingsTest : public AdsFixture {
 protected:
  // The last log line that starts with `prefix`, or "".
  std::string LineStarting(const std::string& prefix) const {
    std::string last;
    for (const std::string& line : LogLines())
      if (line.rfind(prefix, 0) == 0) last = line;
    return last;
  }
};

TEST_F(ShippedSettingsTest, AfterTheFreeLevelsARestartShowsAnInterstitialAndARewardedAdRevives) {
  GameOptions options;
  options.bot = true;
  options.ads = AdFailureMode::NORMAL;
  ASSERT_NO_FATAL_FAILURE(StartGame(options));
  const auto settings = Game::Instance()->ConfigManager->GetAdSettings();
  ASSERT_EQ(settings->AdsFreeAmount, 2);
  ASSERT_EQ(settings->SecondsBetweenInterstitials, 60);
  Game* game = Game::Instance();

  // The bot plays on, a clean player (it watches the next-level rewarded ads to their end). Past
  // the free levels and the first minute, the player misjudges a dash: a crash.
  ASSERT_TRUE(StepUntil([&] {
    return game->User->LevelTotal > settings->AdsFreeAmount &&
           engine::Time::TimeSinceStart() >= float(settings->SecondsBetweenInterstitials) && Level()->CurrentGameState == GameState::GAME &&
           HeroPlayable() && !HeroPathClear();
  }, 60 * 300));
  for (const std::string& line : LogLines())
    if (line.rfind("bot: rewarded ad", 0) == 0) std::cout << "before it, a next-level ad: " << line << "\n";
  const int crash_level = game->CurrentLevelPlaying() + 1;
  const int64_t crash_frame = Frame();
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  // The bot taps the panel to go on: the interstitial.
  ASSERT_TRUE(StepUntil([this] { return !LineStarting("bot: interstitial").empty(); }, 120)) << "no interstitial on the restart";
  const std::string inter = LineStarting("bot: interstitial");
  std::cout << "crash at frame " << crash_frame << " on pack 1 level " << crash_level << "\n";
  EXPECT_TRUE(AdUp(AdFormat::INTERSTITIAL));
  EXPECT_GT(game->User->LevelTotal, settings->AdsFreeAmount) << "an interstitial within the free levels";
  EXPECT_GE(engine::Time::TimeSinceStart(), float(settings->SecondsBetweenInterstitials));
  EXPECT_EQ(Level()->CurrentGameState, GameState::GAME_OVER);
  std::cout << "interstitial: " << inter << " (levels completed " << game->User->LevelTotal << ", engine time "
            << engine::Time::TimeSinceStart() << " s)\n";
  // The bot closes it once its countdown has run; the level restarts.
  states_.clear();
  Level()->OnGameStateChange.Add([this](GameState s) { states_.push_back(s); });
  ASSERT_TRUE(StepUntil([this] { return std::find(states_.begin(), states_.end(), GameState::RESTART) != states_.end(); },
                        60 * (int(engine::HouseAdService::kInterstitialSeconds) + 5)));
  EXPECT_FALSE(House().IsShowingFullScreenAd());

  // The next crash (the bot may win a level or two first): the revive offer is taken, before the
  // bot, which reads the panel for a moment, taps to go on.
  ASSERT_TRUE(StepUntil([this] { return Level()->CurrentGameState == GameState::GAME && HeroPlayable() && !HeroPathClear(); }, 60 * 120));
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  ASSERT_TRUE(ReviveOffered());
  const int64_t revive_frame = Frame();
  const int level = game->CurrentLevelPlaying() + 1;
  ASSERT_NO_FATAL_FAILURE(TapRevive());
  ASSERT_TRUE(StepUntil([this] { return AdUp(AdFormat::REWARDED); }, 60));
  ASSERT_TRUE(StepUntil([] { return Level()->CurrentGameState == GameState::GAME; },
                        int(60 * engine::HouseAdService::kRewardedSeconds) + 30))
      << "the reward did not revive the hero";
  ASSERT_TRUE(StepUntil([] { return !House().IsShowingFullScreenAd(); }, 120)) << "the bot did not close the rewarded ad";
  EXPECT_EQ(Panel(), nullptr);
  std::cout << "revive: the offer taken at frame " << revive_frame << " on pack 1 level " << level << "; "
            << LineStarting("bot: rewarded ad") << "; the run went on at frame " << Frame() << "\n";
  // The hero plays on: the bot's next dash passes or crashes, but the run is the same one.
  const int dashes = Level()->NumObstaclesFinished;
  ASSERT_TRUE(StepUntil([&] { return Level()->NumObstaclesFinished > dashes || Level()->CurrentGameState != GameState::GAME; }, 60 * 30));
}

}  // namespace
}  // namespace Brannoc
