/*
 * Runs command lines through AppConfig::Parse and checks its two results: the settings it returns
 * and the text it leaves in the error string. Lines that parse must leave that string empty, while
 * the table of bad lines expects an exact message, so a change of wording in the parser has to be
 * made here too. Cases list just their options, since ParseArgs puts the program name in front.
 */
#include <gtest/gtest.h>

#include "engine/core/app_config.h"

namespace {

using namespace engine;

AppConfig ParseArgs(std::vector<const char*> args, std::string& error) {
  // Parse takes an argv like that of main, whose first entry is the program name. {"--seed", "7"}
  // thus arrives as three entries with a count of 3.
  args.insert(args.begin(), "brannoc");
  return AppConfig::Parse(int(args.size()), args.data(), error);
}

TEST(AppConfig, ReadsEveryOption) {
  std::string error;
  // Numbers differ from option to option (120, 7, 30, 720, 1280), so a value stored in the wrong
  // field shows up below.
  AppConfig c = ParseArgs({"--headless", "--frames", "120", "--data-dir", "/tmp/x", "--server", "https://localhost:8443/api/",
                           "--server-ca", "dev-ca.pem", "--lang", "ru", "--seed", "7", "--screenshot", "shot.png", "--at-frame", "30", "--script", "s.txt",
                           "--bot", "--size", "720x1280", "--exit-when-playable"},
                          error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(c.Headless);
  EXPECT_EQ(c.Frames, 120);
  EXPECT_EQ(c.DataDir, "/tmp/x");
  EXPECT_EQ(c.Server, "https://localhost:8443/api/");
  EXPECT_EQ(c.ServerCa, "dev-ca.pem");
  EXPECT_EQ(c.Lang, "ru");
  EXPECT_EQ(c.Seed, 7u);
  EXPECT_EQ(c.Screenshot, "shot.png");
  EXPECT_EQ(c.ScreenshotFrame, 30);
  EXPECT_EQ(c.Script, "s.txt");
  EXPECT_TRUE(c.Bot);
  EXPECT_TRUE(c.ExitWhenPlayable);
  EXPECT_EQ(c.Width, 720);
  EXPECT_EQ(c.Height, 1280);
}

struct BadArgs {
  std::vector<const char*> args;
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case as its expected
// message instead of as raw bytes.
void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.error; }

class AppConfigErrors : public ::testing::TestWithParam<BadArgs> {};

TEST_P(AppConfigErrors, SayWhatIsWrong) {
  std::string error;
  // The returned config is dropped: what the fields hold after an error is not part of this check.
  ParseArgs(GetParam().args, error);
  EXPECT_EQ(error, GetParam().error);
}

// Besides missing values, the table holds numbers that are good just at their start ("1e3",
// "540x960x2"), which must not be read as 1 or 540x960, and numbers too long for 64 bits, which
// must be reported rather than wrapped or cut to the maximum.
INSTANTIATE_TEST_SUITE_P(Table, AppConfigErrors,
                         ::testing::Values(BadArgs{{"--frames"}, "--frames needs a number of frames"},
                                           BadArgs{{"--server-ca"}, "--server-ca needs a certificate file"},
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
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, so parsing through a
  // signed type would fail here. "-1" is accepted and wraps round to the largest seed.
  for (SeedCase c : {SeedCase{"0", 0}, SeedCase{"18446744073709551615", UINT64_MAX},
                     SeedCase{"9223372036854775808", uint64_t(1) << 63}, SeedCase{"-1", UINT64_MAX}}) {
    std::string error;
    AppConfig config = ParseArgs({"--seed", c.text}, error);
    EXPECT_EQ(error, "") << c.text;
    EXPECT_EQ(config.Seed, c.seed) << c.text;
  }
}

}  // namespace
