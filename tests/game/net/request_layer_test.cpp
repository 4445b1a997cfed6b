// The request layer on the wire, against a scripted loopback server: the headers and bodies of
// GET and POST (with and without a body, with and without the token), the token answer that is
// not a token, and a server that did not answer is not asked again for a while, then is.
#include <mutex>

#include "game/core/game.h"
#include "game/net/server_manager.h"
#include "tests/support/fault_server.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

using engine::testing::TestCa;
using Testing::FaultAnswer;
using Testing::FaultRequest;
using Testing::FaultServer;
using Testing::ServerFault;

// Drives the server client's request routines one at a time and compares what reached a scripted
// server with what the caller got back. The handler records each request under a mutex before it
// answers by path, and the tests read a copy of that record. A routine is wrapped so that a flag
// is set once it has ended, and frames are stepped until then. Start() must come before the calls
// in the tests that count requests, as it sets the account and empties the record.
engine::Routine Then(engine::Routine routine, bool* done) {
  co_await std::move(routine);
  *done = true;
}

class RequestLayerTest : public GameFixture {
 protected:
  // ca_ is declared before server_ because members are built in declaration order and the server's
  // certificate is issued from it here.
  RequestLayerTest() : server_(ca_.Issue({"IP:127.0.0.1"}), ServerFault::ANSWER) {
    server_.SetHandler([this](const FaultRequest& r) -> FaultAnswer {
      // The same lock guards the writes to requests_ and token_ made by the tests, so an answer
      // sees either the old token or the new one.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(r);
      if (r.path == "/api/UserProfile/GetToken") return {200, token_};
      if (r.path == "/api/admin/Settings/Version") return {200, "2"};
      return {200, "ok"};
    });
  }
  void Start() {
    GameOptions options;
    options.server = server_.ApiUrl();
    options.server_ca = ca_.PemFile();
    StartGame(options);
    Game::Instance()->User->Id = 7;
    Game::Instance()->User->Password = "p\"w";
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops what the start-up itself sent, so that seen[0] is the first request a test makes.
    requests_.clear();
  }
  ServerManager* Server() { return Game::Instance()->ServerManager.Get(); }
  void Run(engine::Routine routine) {
    bool done = false;
    Server()->StartRoutine(Then(std::move(routine), &done));
    ASSERT_TRUE(StepUntil([&] { return done; }, 600));
  }
  std::vector<FaultRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  TestCa ca_;
  FaultServer server_;
  std::mutex mutex_;
  std::vector<FaultRequest> requests_;
  // {"exp":4102444800}: far ahead.
  std::string token_ = "eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjQxMDI0NDQ4MDB9.c2ln";
};

TEST_F(RequestLayerTest, HeadersAndBodiesOfEachKindOfRequest) {
  Start();
  auto created = std::make_shared<ResponseData>();
  Run(Server()->CreateUserProfile(created));
  Run(Server()->SetHighScore(12));
  std::optional<std::string> table;
  Run(Server()->GetHighScore([&](std::optional<std::string> t) { table = std::move(t); }));

  const std::vector<FaultRequest> seen = Requests();
  // Three calls make four requests: SetHighScore needs a token and has none yet, so GetToken goes
  // out just before it.
  ASSERT_EQ(seen.size(), 4u);
  // An empty POST is an empty form.
  EXPECT_EQ(seen[0].method + " " + seen[0].path, "POST /api/UserProfile/Create");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[0].Header("Authorization"), "");
  EXPECT_EQ(created->dataString, "ok");
  // The token request: the account as JSON, in this order, the password escaped.
  EXPECT_EQ(seen[1].method + " " + seen[1].path, "POST /api/UserProfile/GetToken");
  EXPECT_EQ(seen[1].Header("Content-Type"), "application/json");
  EXPECT_EQ(seen[1].body, R"({"Id":7,"Password":"p\"w"})");
  EXPECT_EQ(seen[1].Header("Authorization"), "");
  // The call that needed it carries it.
  EXPECT_EQ(seen[2].method + " " + seen[2].path, "GET /api/UserProfile/SetHighScore/12");
  EXPECT_EQ(seen[2].Header("Authorization"), "Bearer " + token_);
  EXPECT_EQ(seen[3].path, "/api/HighScore");
  EXPECT_EQ(seen[3].Header("Authorization"), "");
  EXPECT_EQ(table, "ok");
  // The version answer of "2" does not change this header; the token request must carry it as
  // well.
  for (const FaultRequest& r : seen) EXPECT_EQ(r.Header("SettingsVersion"), "1") << r.path;
}

TEST_F(RequestLayerTest, ATokenAnswerThatIsNoTokenIsNotSent) {
  Start();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied as it is into the Authorization header, the line break would end that header and
    // start a second one, X-Injected.
    token_ = "abc\r\nX-Injected: 1";
  }
  Run(Server()->SetHighScore(3));
  const std::vector<FaultRequest> seen = Requests();
  ASSERT_EQ(seen.size(), 1u) << "no call without a token";
  EXPECT_EQ(seen[0].path, "/api/UserProfile/GetToken");
  EXPECT_TRUE(Server()->Token.empty());
  EXPECT_TRUE(Log().Contains("Something wrong with response for GetToken"));
}

TEST_F(RequestLayerTest, AServerThatDidNotAnswerIsNotAskedAgainForAWhile) {
  GameOptions options;
  options.server = "https://127.0.0.1:" + std::to_string(engine::testing::ClosedPort()) + "/api/";
  options.server_ca = ca_.PemFile();
  StartGame(options);
  const auto warnings = [this] { return Log().Lines(engine::LogLevel::WARNING).size(); };
  // The baseline is taken after the start, whose version check has already failed and been logged;
  // the next line confirms that.
  const size_t after_start = warnings();
  ASSERT_TRUE(Log().ContainsSubstring("uri = admin/Settings/Version"));

  auto response = std::make_shared<ResponseData>();
  Run(Server()->GetSettingsMD5(response));
  // The caller is still told of a network error during the pause, although no new warning appears.
  EXPECT_TRUE(response->isNetworkError);
  EXPECT_EQ(warnings(), after_start) << "the second failure in a row is not logged again";

  AdvanceSeconds(ServerManager::UnreachableSeconds);
  // A fresh response is needed, since the first one already has isNetworkError set and would pass
  // the check whatever happened.
  auto later = std::make_shared<ResponseData>();
  Run(Server()->GetSettingsMD5(later));
  EXPECT_TRUE(later->isNetworkError);
  EXPECT_EQ(warnings(), after_start + 1) << "after the pause the server is asked again";
  EXPECT_TRUE(Log().ContainsSubstring("uri = GameSettings/"));
}

}  // namespace
}  // namespace Brannoc
