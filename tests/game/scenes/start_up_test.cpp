// The loading scene's start-up against a scripted loopback server: the version answer decides
// whether settings may be downloaded ("abc" is logged and stops them, another version stops them,
// the same version allows them), the best score is sent once at a later start only when above 0,
// a first start whose account creation answers garbage keeps Id 0 and tries again next time, a later
// start makes the account while the loading screen stays anyway, and the first start waits for the
// terms (or, without their template, says so by name once).
#include <algorithm>
#include <mutex>

#include "game/core/game.h"
#include "game/net/server_manager.h"
#include "game/scenes/loading_scene.h"
#include "tests/support/fault_server.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

using engine::testing::TestCa;
using Testing::FaultAnswer;
using Testing::FaultRequest;
using Testing::FaultServer;
using Testing::ServerFault;

class StartUpTest : public GameFixture {
 protected:
  StartUpTest() : server_(ca_.Issue({"IP:127.0.0.1"}), ServerFault::ANSWER) {
    server_.SetHandler([this](const FaultRequest& r) -> FaultAnswer {
      std::lock_guard<std::mutex> lock(mutex_);
      if (r.path == "/api/admin/Settings/Version") return {200, version_};
      if (r.path == "/api/UserProfile/Create") return {200, create_};
      if (r.path == "/api/UserProfile/GetToken") return {200, token_};
      if (r.path.starts_with("/api/UserProfile/SetHighScore/")) return {200, ""};
      return {404, "not here"};
    });
  }
  GameOptions Online() {
    GameOptions options;
    options.server = server_.ApiUrl();
    options.server_ca = ca_.PemFile();
    return options;
  }
  int Seen(const std::string& prefix) const {
    const auto seen = server_.Seen();
    return int(std::count_if(seen.begin(), seen.end(), [&](const std::string& s) { return s.starts_with(prefix); }));
  }
  void Answers(std::string version, std::string create = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    version_ = std::move(version);
    create_ = std::move(create);
  }

  TestCa ca_;
  FaultServer server_;
  std::mutex mutex_;
  std::string version_ = "1", create_;
  // A token whose payload holds "exp" far ahead: {"sub":"7","exp":4102444800}.
  std::string token_ = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI3IiwiZXhwIjo0MTAyNDQ0ODAwfQ.c2ln";
};

TEST_F(StartUpTest, TheVersionAnswerDecidesWhetherSettingsAreDownloaded) {
  struct Case {
    const char* answer;
    bool downloads;
    bool parse_error;
  };
  for (const Case& c : {Case{"abc", false, true}, Case{"2", false, false}, Case{"1", true, false}, Case{"", false, false}}) {
    SCOPED_TRACE(c.answer);
    Answers(c.answer);
    const int before = Seen("GET /api/GameSettings/");
    const size_t errors = Log().Count("Can't parse version from the GetVersion response.");
    StartGame(Online());
    EXPECT_EQ(Seen("GET /api/GameSettings/") > before, c.downloads);
    EXPECT_EQ(Log().Count("Can't parse version from the GetVersion response."), errors + (c.parse_error ? 1 : 0));
    StopApp();
  }
}

TEST_F(StartUpTest, ALaterStartSendsTheBestScoreOnceAndOnlyAboveZero) {
  StartGame();  // offline: a profile without account
  Game* game = Game::Instance();
  game->User->Id = 7;
  game->User->Password = "pw";
  game->User->Name = "Kay";
  game->SaveUser();
  StopApp();

  StartGame(Online());
  Step(30);
  EXPECT_EQ(Seen("GET /api/UserProfile/SetHighScore/"), 0) << "a best score of 0 is not sent";
  EXPECT_EQ(Seen("POST /api/UserProfile/Create"), 0) << "the profile has an account";
  Game::Instance()->AddPoints(150);
  Game::Instance()->CurrentLevelCompleted();  // sends 150 as it rises
  Step(5);
  StopApp();
  const int sent_in_play = Seen("GET /api/UserProfile/SetHighScore/150");
  EXPECT_EQ(sent_in_play, 1);

  StartGame(Online());
  Step(30);
  EXPECT_EQ(Seen("GET /api/UserProfile/SetHighScore/150"), sent_in_play + 1) << "the start-up sends the saved best once";
  EXPECT_EQ(Game::Instance()->User->Name, "Kay");
}

TEST_F(StartUpTest, AnAccountAnswerThatIsNoAccountKeepsIdZeroAndTheNextStartTriesAgain) {
  int starts = 0;
  for (const char* answer : {R"({"Id":"x")", R"({"Id":-5,"Password":"p"})", R"({"Id":5,"Password":""})", R"({"Id":5})", "[]"}) {
    SCOPED_TRACE(answer);
    Answers("1", answer);
    const size_t errors = Log().Count("Can't parse AuthData from CreateUserProfile response");
    StartGame(Online());
    ++starts;
    EXPECT_EQ(Game::Instance()->User->Id, 0);
    EXPECT_EQ(Log().Count("Can't parse AuthData from CreateUserProfile response"), errors + 1);
    EXPECT_EQ(Seen("POST /api/UserProfile/Create"), starts);
    StopApp();
  }
  EXPECT_EQ(Seen("GET /api/UserProfile/SetHighScore/"), 0);

  Answers("1", R"({"Id":1234,"Password":"secret-1234"})");
  StartGame(Online());
  EXPECT_EQ(Seen("POST /api/UserProfile/Create"), starts + 1);
  EXPECT_EQ(Game::Instance()->User->Id, 1234);
  EXPECT_EQ(Game::Instance()->User->Name, "Player_1234");
  EXPECT_EQ(Game::Instance()->User->Password, "secret-1234");
}

// At a later start the account is made while the loading screen stays its minimum time: the
// request goes out and its answer is kept before the three seconds are over, and "Main" follows
// them to the frame, as without the request.
TEST_F(StartUpTest, ALaterStartMakesTheAccountDuringTheLoadingScreensMinimumTime) {
  StartGame();  // offline: a profile without account
  StopApp();
  Answers("1", R"({"Id":77,"Password":"secret-77"})");
  StartApp(Online());
  ASSERT_TRUE(StepUntil([this] { return Seen("POST /api/UserProfile/Create") == 1 && Game::Instance()->User->Id == 77; }, 600));
  EXPECT_EQ(ActiveSceneName(), "Loading");
  EXPECT_LT(Frame(), 150) << "the account was made only after the loading screen's time";
  ASSERT_TRUE(StepUntil([this] { return ActiveSceneName() == "Main"; }, 600));
  EXPECT_GE(Frame(), 180);
  EXPECT_LE(Frame(), 184);
  EXPECT_EQ(Game::Instance()->User->Name, "Player_77");
}

// With the terms panel's template in the general bundle, the first start waits for the acceptance
// (no profile is made before it); without it, the log names the missing template once and the
// start goes on.
TEST_F(StartUpTest, AFirstStartWaitsForTheTermsOrSaysTheirTemplateIsMissing) {
  const std::string missing = "The terms panel template \"ui_TermsPanel\" is missing; starting without it";
  GameOptions options;
  options.accept_terms = false;
  StartApp(options);
  auto starter = [this] { return Find<GameStarter>(); };
  ASSERT_TRUE(StepUntil([&] { return ActiveSceneName() == "Main" || (starter() && starter()->WaitingForTerms()); }, 600));
  if (ActiveSceneName() != "Main") {
    Step(120);
    EXPECT_EQ(ActiveSceneName(), "Loading") << "the start-up went on without the acceptance";
    EXPECT_FALSE(Game::Instance()->User) << "the profile is made only after the acceptance";
    ASSERT_TRUE(AcceptTermsIfAsked());
    ASSERT_TRUE(StepUntil([this] { return ActiveSceneName() == "Main"; }, 600));
    EXPECT_FALSE(Log().Contains(missing));
  } else {
    EXPECT_EQ(Log().Count(missing), 1u);
  }
  ASSERT_TRUE(Game::Instance()->User);
  EXPECT_EQ(Game::Instance()->User->Id, 0);
  // A later start has a profile: no terms and no message.
  const size_t messages = Log().Count(missing);
  RestartApp();
  EXPECT_EQ(Log().Count(missing), messages);
  EXPECT_FALSE(starter() && starter()->WaitingForTerms());
}

}  // namespace
}  // namespace Brannoc
