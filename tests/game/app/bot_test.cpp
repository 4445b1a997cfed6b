// The program's --bot on the real game, headless: it plays through the real input path from the
// start screen through the last levels of the last pack into random levels, writing one line for each
// finished level, and after a restart of the app it goes on from where it stopped; on a first start
// it accepts the terms on their panel.
#include <string>
#include <vector>

#include "game/content/config_manager.h"
#include "game/core/game.h"
#include "game/ui/ui_manager.h"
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

TEST_F(BotTest, PlaysTheLastPackIntoRandomLevelsAndGoesOnAfterARestart) {
  StartGame(WithBot());
  // The frontier at the last two levels of the last pack, opened as the pack browser opens it.
  Game* game = Game::Instance();
  const int packs = int(game->ConfigManager->AllLevelPacks.size());
  const int levels = game->ConfigManager->AllLevelPacks.back()->Levels->Count();
  game->User->SetNewLevel(packs - 1, levels - 2);
  game->ChangeLevelPackTo(packs - 1);
  const std::string last = std::to_string(packs);
  const std::string random = std::to_string(packs + 1) + " level random ";
  ASSERT_TRUE(StepUntil([&] { return Finished(random + "3"); }, 40000));
  EXPECT_EQ(BotLines(), (std::vector<std::string>{"bot: level finished pack " + last + " level " + std::to_string(levels - 1),
                                                  "bot: level finished pack " + last + " level " + std::to_string(levels),
                                                  "bot: level finished pack " + random + "3"}));
  EXPECT_EQ(Game::Instance()->User->LevelTotal, 3);
  RestartApp();
  ASSERT_TRUE(StepUntil([&] { return Finished(random + "4"); }, 12000));
  EXPECT_EQ(Game::Instance()->User->LevelTotal, 4);
}

// On a fresh data folder the start-up waits for the terms: the bot accepts them on the panel, as
// a player does, and plays the first level.
TEST_F(BotTest, OnAFirstStartItAcceptsTheTermsOnTheirPanelAndPlays) {
  GameOptions options = WithBot();
  options.accept_terms = false;  // nobody but the bot taps
  StartGame(options);
  EXPECT_FALSE(Log().Contains("The terms panel template \"ui_TermsPanel\" is missing; starting without it"));
  ASSERT_TRUE(Game::Instance()->User);
  EXPECT_FALSE(Game::Instance()->UI->IsSomePanelOpened()) << "the terms panel stayed open";
  ASSERT_TRUE(StepUntil([&] { return Finished("1 level 1"); }, 6000));
}

}  // namespace
}  // namespace Brannoc
