/*
 * Checks how command-line options turn into configuration values or error texts, and how a run
 * started from a configuration behaves. Parsing reports trouble through an error string that stays
 * empty on success, while a bad start scene or input script shows up as exit code 2 and a log
 * line. The script tests write a temporary file, hand its path to a headless runtime and look at
 * input or quit state.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/app.h"
#include "engine/app/app_config.h"
#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

AppConfig ParseArgs(std::vector<const char*> args, std::string& error) {
  // The parser expects the program name in argv[0], so it is put in front here and callers list
  // options alone. The vector is taken by value, which leaves a test's own table unchanged.
  args.insert(args.begin(), "brannoc");
  return AppConfig::Parse(int(args.size()), args.data(), error);
}

TEST(AppConfig, ReadsEveryOption) {
  std::string error;
  // Options with a value stand next to ones without, such as --headless and --bot, so an option
  // that took one word too many or too few would upset those after it.
  AppConfig c = ParseArgs({"--headless", "--frames", "120", "--data-dir", "/tmp/x", "--server", "https://localhost:8443/api/",
                           "--lang", "ru", "--seed", "7", "--screenshot", "shot.png", "--at-frame", "30", "--script", "s.txt",
                           "--bot", "--size", "720x1280"},
                          error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.frames, 120);
  EXPECT_EQ(c.data_dir, "/tmp/x");
  EXPECT_EQ(c.server, "https://localhost:8443/api/");
  EXPECT_EQ(c.lang, "ru");
  EXPECT_EQ(c.seed, 7u);
  EXPECT_EQ(c.screenshot, "shot.png");
  EXPECT_EQ(c.screenshot_frame, 30);
  EXPECT_EQ(c.script, "s.txt");
  EXPECT_TRUE(c.bot);
  EXPECT_EQ(c.width, 720);
  EXPECT_EQ(c.height, 1280);
}

struct BadArgs {
  std::vector<const char*> args;
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadArgs.
// Failures then show the expected message instead of raw bytes.
void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.error; }

class AppConfigErrors : public ::testing::TestWithParam<BadArgs> {};

TEST_P(AppConfigErrors, SayWhatIsWrong) {
  std::string error;
  ParseArgs(GetParam().args, error);
  EXPECT_EQ(error, GetParam().error);
}

// A value must be readable as a whole: "1e3" and "540x960x2" fail despite their good beginnings.
// Numbers too large for their type are refused and not clamped; the seed here exceeds the 64-bit
// maximum of 18446744073709551615. Frame numbers start at 1, so 0 is an error. An option at the
// end of the line with its value missing has a message without the "not" part.
INSTANTIATE_TEST_SUITE_P(Table, AppConfigErrors,
                         ::testing::Values(BadArgs{{"--frames"}, "--frames needs a number of frames"},
                                           BadArgs{{"--frames", "ten"}, "--frames needs a number of frames, not 'ten'"},
                                           BadArgs{{"--lang", "de"}, "--lang takes ru or en, not 'de'"},
                                           BadArgs{{"--size", "540"}, "--size takes WIDTHxHEIGHT, like 540x960, not '540'"},
                                           BadArgs{{"--size", "540x960x2"}, "--size takes WIDTHxHEIGHT, like 540x960, not '540x960x2'"},
                                           BadArgs{{"--frames", "99999999999999999999"},
                                                   "--frames needs a number of frames, not '99999999999999999999'"},
                                           BadArgs{{"--seed", "123456789012345678901"},
                                                   "--seed needs a number, not '123456789012345678901'"},
                                           BadArgs{{"--at-frame", "1e3"}, "--at-frame needs a frame number, not '1e3'"},
                                           BadArgs{{"--at-frame", "0"}, "--at-frame needs a frame number, not '0'"},
                                           BadArgs{{"--scene"}, "--scene needs a scene name"},
                                           BadArgs{{"--fly"}, "unknown option '--fly'"}));

TEST(AppConfig, SeedsUseTheWholeUnsignedRange) {
  struct SeedCase {
    const char* text;
    uint64_t seed;
  };
  // 9223372036854775808 is 2^63, one more than a signed 64-bit number can hold, so parsing through
  // a signed type would fail here. "-1" is accepted and wraps round to the largest value.
  for (SeedCase c : {SeedCase{"0", 0}, SeedCase{"18446744073709551615", UINT64_MAX},
                     SeedCase{"9223372036854775808", uint64_t(1) << 63}, SeedCase{"-1", UINT64_MAX}}) {
    std::string error;
    AppConfig config = ParseArgs({"--seed", c.text}, error);
    EXPECT_EQ(error, "") << c.text;
    EXPECT_EQ(config.seed, c.seed) << c.text;
  }
}

TEST(App, AStartSceneThatIsNotRegisteredFailsTheRun) {
  AppConfig config;
  config.headless = true;
  config.frames = 3;
  config.start_scene = "NoSuchScene";
  LogCapture capture;
  EXPECT_EQ(App(config).Run(), 2);
  EXPECT_TRUE(capture.Contains("Scene 'NoSuchScene' couldn't be loaded because it has not been registered"));
}

TEST(InputScript, FeedsTapsAndKeysOnTheirFrames) {
  std::string path = testing::TempDir() + "/script.txt";
  {
    // The inner block closes the stream, so the text is on disk before the runtime opens it.
    std::ofstream out(path);
    out << "# a comment\n3 tap 50% 25%\n5 key ESCAPE\n7 quit\n";
  }
  AppConfig config;
  config.headless = true;
  config.script = path;
  Runtime rt(config);
  bool tapped_on_3 = false, key_on_5 = false;
  // The limit of ten ends the loop even if the script's quit does not arrive.
  for (int i = 0; i < 10 && !rt.QuitRequested(); ++i) {
    rt.Frame(1.0f / 60);
    // A press counts as "down" for its own frame only, so it is read right after that frame. The
    // tap's 50% and 25% come out as 270 and 240 on a 540 by 960 screen.
    if (Time::FrameCount() == 3 && Input::GetMouseButtonDown(0)) tapped_on_3 = Input::MousePosition().x == 270 && Input::MousePosition().y == 240;
    if (Time::FrameCount() == 5) key_on_5 = Input::GetKeyDown(KeyCode::ESCAPE);
  }
  EXPECT_TRUE(tapped_on_3);
  EXPECT_TRUE(key_on_5);
  EXPECT_TRUE(rt.QuitRequested());
  // The frame that carries the quit still runs and is counted, so the total is 7 and not 6.
  EXPECT_EQ(Time::FrameCount(), 7u);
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
  config.headless = true;
  config.script = path;
  LogCapture capture;
  Runtime rt(config);
  // No frame has been run: the script is read in the constructor, and an error there already asks
  // to quit.
  EXPECT_TRUE(rt.QuitRequested());
  EXPECT_EQ(rt.ExitCode(), 2);
  EXPECT_TRUE(capture.Contains("Input script " + path + " line 3: cannot read '" + GetParam() + "'"));
}

// The cases cover a missing, zero or negative frame number, an unknown key or action, and too few
// or too many words.
INSTANTIATE_TEST_SUITE_P(Table, BadScriptLines,
                         ::testing::Values("3 tap here", "tap 10 10", "0 tap 10 10", "-4 key ESCAPE", "5 key NOPE",
                                           "6 tap 10 10 20", "7 down 1 10", "8 jump", "9 quit now"));

}  // namespace
