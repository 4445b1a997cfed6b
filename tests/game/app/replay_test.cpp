// Replays: a bot run recorded with --record and played back with --script on a fresh data folder
// goes through the same frames: every dash lands, every crash and every finish happens on the same
// frame, with the same points and the hero at the same place.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/bot.h"
#include "game/core/game.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

class ReplayTest : public GameFixture {
 protected:
  // One line per landing and per state change of the level, with its frame.
  void Watch() {
    LevelController* level = Game::Instance()->LevelController.Get();
    ASSERT_NE(level, nullptr);
    HeroMoveHandler* hero = level->HeroMoveHandler.Get();
    ASSERT_NE(hero, nullptr);
    level->OnGameStateChange.Add([this](GameState s) { Note("state " + std::to_string(int(s))); });
    hero->MoveFinishedEvent.Add([this, hero] {
      std::ostringstream z;
      z.precision(9);
      z << hero->GetTransform().Position().z;
      Note("landed at z " + z.str());
    });
  }
  void Note(const std::string& what) {
    trace_.push_back(std::to_string(Frame()) + " " + what + " points " + std::to_string(Game::Instance()->CurrentPoints()));
  }
  // A data folder as the first start finds it.
  void ForgetEverything() {
    for (const char* folder : {"/data", "/config", "/cache"}) std::filesystem::remove_all(DataDir() + folder);
  }
  std::string RecordingPath() const { return DataDir() + "/run.script"; }

  std::vector<std::string> trace_;
};

TEST_F(ReplayTest, ARecordedBotRunReplaysFrameForFrame) {
  const std::string recording = RecordingPath();  // beside the app's folders, kept when they go
  GameOptions record;
  record.bot = true;
  record.seed = 7;
  record.record = recording;
  StartGame(record);
  ASSERT_NO_FATAL_FAILURE(Watch());
  const int finished = Bot::Counts().LevelsFinished;
  ASSERT_TRUE(StepUntil([&] { return Bot::Counts().LevelsFinished > finished; }, 20000));
  Step(240);  // the finish panel and the tap on it
  const int64_t frames = Frame();
  const std::vector<std::string> recorded = trace_;
  StopApp();

  std::ifstream in(recording);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "# brannoc recording");
  EXPECT_EQ(second, "seed 7");

  ForgetEverything();
  trace_.clear();
  GameOptions replay;
  replay.seed = 99;  // the recording's seed is the one that counts
  replay.script = recording;
  replay.accept_terms = false;  // the recording has the tap that accepted them
  StartGame(replay);
  ASSERT_NO_FATAL_FAILURE(Watch());
  while (Frame() < frames) Step();
  EXPECT_EQ(trace_, recorded);
  // The run had dashes and a finish to compare.
  int landings = 0;
  for (const std::string& line : recorded) landings += line.find(" landed at ") != std::string::npos ? 1 : 0;
  EXPECT_GT(landings, 0);
  EXPECT_NE(std::find_if(recorded.begin(), recorded.end(),
                         [](const std::string& l) { return l.find(" state " + std::to_string(int(GameState::FINISH)) + " ") != std::string::npos; }),
            recorded.end());
}

// Taps at a steady beat, blind to the obstacles: dashes into them too, so the run crashes and its
// game-over panel is tapped away into restarts. Recorded, then replayed from the recording.
TEST_F(ReplayTest, ARunWithCrashesAndRestartsReplaysFrameForFrame) {
  const std::string beat = DataDir() + "/beat.script";
  {
    std::ofstream out(beat);
    for (int frame = 30; frame < 3000; frame += 17) out << frame << " tap 50% 50%\n";
  }
  const std::string recording = RecordingPath();
  GameOptions record;
  record.seed = 3;
  record.script = beat;
  record.record = recording;
  StartGame(record);
  ASSERT_NO_FATAL_FAILURE(Watch());
  while (Frame() < 3000) Step();
  const std::vector<std::string> recorded = trace_;
  StopApp();
  const auto has = [&recorded](GameState s) {
    return std::any_of(recorded.begin(), recorded.end(), [s](const std::string& l) {
      return l.find(" state " + std::to_string(int(s)) + " ") != std::string::npos;
    });
  };
  ASSERT_TRUE(has(GameState::GAME_OVER)) << "the beat never crashed: nothing to compare";
  ASSERT_TRUE(has(GameState::RESTART));

  ForgetEverything();
  trace_.clear();
  GameOptions replay;
  replay.script = recording;
  replay.accept_terms = false;  // the recording has the tap that accepted them
  StartGame(replay);
  ASSERT_NO_FATAL_FAILURE(Watch());
  while (Frame() < 3000) Step();
  EXPECT_EQ(trace_, recorded);
}

}  // namespace
}  // namespace Brannoc
