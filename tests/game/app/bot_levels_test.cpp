// The bot (--bot) plays every shipped level of a pack on the real game, headless, from the start
// overlay to the finish, through the real input path only. A level counts as completed when the
// bot finishes it within its lives: the game has no lives counter, a run has one revive, so a level
// has two lives (offline no revive is offered, and the bot's second life is the restart). One test
// per pack, so that CTest runs the packs side by side.
#include <string>
#include <vector>

#include "game/app/bot.h"
#include "game/content/config_manager.h"
#include "game/core/game.h"
#include "game/level/level_controller.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

constexpr int kShippedPacks = 5;
constexpr int kLivesPerLevel = 2;
constexpr int kMaxFramesPerLevel = 60 * 300;  // five minutes of game time

class BotLevelsTest : public GameFixture, public ::testing::WithParamInterface<int> {};

TEST_P(BotLevelsTest, CompletesEveryLevelOfThePackWithinItsLives) {
  GameOptions options;
  options.bot = true;
  StartGame(options);
  Game* game = Game::Instance();
  ASSERT_NE(game->LevelController.Get(), nullptr);
  const auto& packs = game->ConfigManager->AllLevelPacks;
  ASSERT_EQ(int(packs.size()), kShippedPacks) << "each shipped pack has its own instance of this test";
  const int pack = GetParam();
  const int levels = packs[size_t(pack)]->Levels->Count();
  ASSERT_GT(levels, 0);
  // Opened at its first level, as the pack browser opens an unlocked pack.
  game->User->SetNewLevel(pack, 0);
  game->ChangeLevelPackTo(pack);
  ASSERT_EQ(game->CurrentLevelPackPlaying(), pack);
  ASSERT_EQ(game->CurrentLevelPlaying(), 0);

  const Bot::Tally start = Bot::Counts();
  for (int level = 0; level < levels; ++level) {
    const std::string name = "pack " + std::to_string(pack + 1) + " level " + std::to_string(level + 1);
    const int finished_before = Bot::Counts().LevelsFinished;
    const int crashes_before = Bot::Counts().Crashes;
    const bool done = StepUntil(
        [&] {
          return Bot::Counts().LevelsFinished > finished_before || Bot::Counts().Crashes - crashes_before >= kLivesPerLevel;
        },
        kMaxFramesPerLevel);
    const int crashes = Bot::Counts().Crashes - crashes_before;
    ASSERT_TRUE(done && Bot::Counts().LevelsFinished > finished_before)
        << "the bot did not complete " << name << " within " << kLivesPerLevel << " lives (" << crashes
        << " crashes, " << (done ? "" : "out of time, ") << "frame " << Frame() << ")";
  }
  EXPECT_EQ(Bot::Counts().LevelsFinished - start.LevelsFinished, levels);
  // The levels were the pack's own, in order.
  std::vector<std::string> finished, expected;
  for (const std::string& line : LogLines())
    if (line.rfind("bot: level finished ", 0) == 0) finished.push_back(line.substr(0, line.find(" points ")));
  for (int level = 0; level < levels; ++level)
    expected.push_back("bot: level finished pack " + std::to_string(pack + 1) + " level " + std::to_string(level + 1));
  EXPECT_EQ(finished, expected);
}

INSTANTIATE_TEST_SUITE_P(ShippedPacks, BotLevelsTest, ::testing::Range(0, kShippedPacks),
                         [](const ::testing::TestParamInfo<int>& info) { return "Pack" + std::to_string(info.param + 1); });

}  // namespace
}  // namespace Brannoc
