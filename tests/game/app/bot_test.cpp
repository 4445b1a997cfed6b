// The program's --bot on the real game, headless: it plays through the real input path from the
// start screen through the levels of the pack into random levels, writing one line for each
// finished level, and after a restart of the app it goes on from where it stopped.
#include <string>
#include <vector>

#include "game/core/game.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

class BotTest : public GameFixture {
 protected:
  static GameOptions WithBot() {
    GameOptions o;
    o.bot = true;
    return o;
  }
  // The bot's lines ("bot: ..."), in order.
  std::vector<std::string> BotLines() const {
    std::vector<std::string> out;
    for (const std::string& line : LogLines())
      if (line.rfind("bot: ", 0) == 0) out.push_back(line.substr(0, line.find(" points ")));
    return out;
  }
  bool Finished(const std::string& level) const {
    for (const std::string& line : BotLines())
      if (line == "bot: level finished pack " + level) return true;
    return false;
  }
};

TEST_F(BotTest, PlaysThePackIntoRandomLevelsAndGoesOnAfterARestart) {
  StartGame(WithBot());
  ASSERT_TRUE(StepUntil([this] { return Finished("2 level random 4"); }, 12000));
  EXPECT_EQ(BotLines(), (std::vector<std::string>{"bot: level finished pack 1 level 1", "bot: level finished pack 1 level 2",
                                                  "bot: level finished pack 1 level 3",
                                                  "bot: level finished pack 2 level random 4"}));
  EXPECT_EQ(Game::Instance()->User->LevelTotal, 4);
  RestartApp();
  ASSERT_TRUE(StepUntil([this] { return Finished("2 level random 5"); }, 12000));
  EXPECT_EQ(Game::Instance()->User->LevelTotal, 5);
}

}  // namespace
}  // namespace Brannoc
