#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/runtime.h"
#include "engine/core/app_config.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

TEST(App, AStartSceneThatIsNotRegisteredFailsTheRun) {
  AppConfig config;
  config.Headless = true;
  config.Frames = 3;
  config.StartScene = "NoSuchScene";
  LogCapture capture;
  EXPECT_EQ(App(config).Run(), 2);
  EXPECT_TRUE(capture.Contains("Scene 'NoSuchScene' couldn't be loaded because it has not been registered"));
}

TEST(InputScript, FeedsTapsAndKeysOnTheirFrames) {
  std::string path = testing::TempDir() + "/script.txt";
  {
    std::ofstream out(path);
    out << "# a comment\n3 tap 50% 25%\n5 key ESCAPE\n7 quit\n";
  }
  AppConfig config;
  config.Headless = true;
  config.Script = path;
  Runtime rt(config);
  bool tapped_on_3 = false, key_on_5 = false;
  for (int i = 0; i < 10 && !rt.QuitRequested(); ++i) {
    rt.Frame(1.0f / 60);
    if (Time::FrameCount() == 3 && Input::GetMouseButtonDown(0)) tapped_on_3 = Input::MousePosition().x == 270 && Input::MousePosition().y == 240;
    if (Time::FrameCount() == 5) key_on_5 = Input::GetKeyDown(KeyCode::ESCAPE);
  }
  EXPECT_TRUE(tapped_on_3);
  EXPECT_TRUE(key_on_5);
  EXPECT_TRUE(rt.QuitRequested());
  EXPECT_EQ(Time::FrameCount(), 7u);
}

// --record writes the run's input as a script: the seed, then each pointer event and key press on
// the frame the game saw it, then the frame after the last as "quit". A script's seed line starts
// the random source from that seed before the first frame (over --seed), and is the seed recorded.
TEST(InputScript, ARecordingHoldsTheSeedAndTheInputOnItsFramesAndItsSeedLineSeedsTheRun) {
  const std::string script = testing::TempDir() + "/recorded-from.txt";
  const std::string recording = testing::TempDir() + "/recording-" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(script);
    out << "seed 5\n3 tap 50% 25%\n5 key ESCAPE\n6 down 2 10.5 20.25\n7 quit\n";
  }
  Random::InitState(5);
  const uint64_t expected_draw = Random::NextBits();
  AppConfig config;
  config.Headless = true;
  config.Seed = 9;
  config.Script = script;
  config.Record = recording;
  {
    Runtime rt(config);
    EXPECT_EQ(Random::NextBits(), expected_draw);  // the script's seed, over the recorder's and --seed
    for (int i = 0; i < 10 && !rt.QuitRequested(); ++i) rt.Frame(1.0f / 60);
  }
  std::ifstream in(recording);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"# brannoc recording", "seed 5", "3 down 0 270 240", "4 up 0 270 240",
                                             "5 key ESCAPE", "6 down 2 10.5 20.25", "8 quit"}));
}

class BadScriptLines : public ::testing::TestWithParam<const char*> {};

TEST_P(BadScriptLines, AreErrorsThatStopTheRun) {
  // One file per process: CTest runs the cases side by side.
  std::string path = testing::TempDir() + "/bad-script-" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(path);
    out << "# a comment, then a blank line\n\n" << GetParam() << "\n";
  }
  AppConfig config;
  config.Headless = true;
  config.Script = path;
  LogCapture capture;
  Runtime rt(config);
  EXPECT_TRUE(rt.QuitRequested());
  EXPECT_EQ(rt.ExitCode(), 2);
  EXPECT_TRUE(capture.Contains("Input script " + path + " line 3: cannot read '" + GetParam() + "'"));
}

INSTANTIATE_TEST_SUITE_P(Table, BadScriptLines,
                         ::testing::Values("3 tap here", "tap 10 10", "0 tap 10 10", "-4 key ESCAPE", "5 key NOPE",
                                           "6 tap 10 10 20", "7 down 1 10", "8 jump", "9 quit now", "seed",
                                           "seed 12 13", "seed many"));

}  // namespace
