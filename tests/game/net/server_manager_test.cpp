// The game against the real brannoc-server (--dev, on loopback, its own database): the first start
// makes the account and names the player, the password lives only in the credential store, the
// best score of a played level and a new name reach the high-score table, the token is fetched
// once and reused until its end time, then renewed, every request carries "SettingsVersion", and a
// GET answered 404 reports nothing to its caller.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/platform/credential_store.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/game_server.h"

namespace Brannoc {
namespace {

using Testing::LocalGameServer;

engine::Routine Then(engine::Routine routine, bool* done) {
  co_await std::move(routine);
  *done = true;
}

class ServerClientTest : public GameFixture {
 protected:
  GameOptions Online() {
    GameOptions options;
    options.server = server_.ApiUrl();
    options.server_ca = server_.CaFile();
    return options;
  }
  ServerManager* Server() { return Game::Instance()->ServerManager.Get(); }
  // Runs `routine` on the server manager until it ends.
  void Run(engine::Routine routine) {
    bool done = false;
    Server()->StartRoutine(Then(std::move(routine), &done));
    ASSERT_TRUE(StepUntil([&] { return done; }, 600)) << "the request did not end";
  }
  // The high-score table as the game reads it.
  nlohmann::json Table() {
    std::optional<std::string> text;
    bool answered = false;
    Run(Server()->GetHighScore([&](std::optional<std::string> t) {
      text = std::move(t);
      answered = true;
    }));
    EXPECT_TRUE(answered && text) << "no high-score answer";
    return text ? nlohmann::json::parse(*text) : nlohmann::json::array();
  }
  static const nlohmann::json* Row(const nlohmann::json& table, int64_t id) {
    for (const auto& row : table)
      if (row.at("Id").get<int64_t>() == id) return &row;
    return nullptr;
  }

  LocalGameServer server_;
};

TEST_F(ServerClientTest, FirstStartMakesTheAccountAndALevelsBestScoreReachesTheTable) {
  ASSERT_NE(server_.Port(), 0);
  StartGame(Online());
  Game* game = Game::Instance();
  ASSERT_TRUE(game->User);
  const int64_t id = game->User->Id;
  ASSERT_GT(id, 0) << "no account was made";
  EXPECT_EQ(game->User->Name, "Player_" + std::to_string(id));
  const std::string password = game->User->Password;
  ASSERT_FALSE(password.empty());
  EXPECT_EQ(engine::Credentials::Load(SaveManager::PASSWORD_CREDENTIAL), password);
  EXPECT_EQ(server_.Requests("POST /api/UserProfile/Create 200 "), 1);
  EXPECT_EQ(server_.Requests("/api/UserProfile/SetHighScore/"), 0) << "a best score of 0 is never sent";

  // Nothing but the credential store holds the password in clear or sealed form: every other
  // file of the data folder is free of it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DataDir())) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with("credentials.")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find(password), std::string::npos) << entry.path();
  }

  // A won level with points: the new best score is sent and is in the table.
  game->AddPoints(25);
  game->CurrentLevelCompleted();
  const int best = game->MaxPoints();
  ASSERT_EQ(best, 25);
  ASSERT_TRUE(StepUntil([&] { return server_.Requests("GET /api/UserProfile/SetHighScore/" + std::to_string(best) + " 200 ") == 1; }, 60))
      << "the best score was not sent";
  const nlohmann::json table = Table();
  const nlohmann::json* row = Row(table, id);
  ASSERT_NE(row, nullptr) << table.dump();
  EXPECT_EQ(row->at("Score").get<int>(), best);
  EXPECT_EQ(row->at("Name").get<std::string>(), "Player_" + std::to_string(id));

  // The next start keeps the account: no second account, and the saved best score is sent again.
  RestartApp();
  EXPECT_EQ(Game::Instance()->User->Id, id);
  EXPECT_EQ(server_.Requests("POST /api/UserProfile/Create "), 1);
}

TEST_F(ServerClientTest, ANewNameReachesTheTableAsOneSegment) {
  StartGame(Online());
  Game* game = Game::Instance();
  const int64_t id = game->User->Id;
  ASSERT_GT(id, 0);
  Run(Server()->SetHighScore(50));  // the table lists players with a score
  const std::string name = "Ann B/2?#%";
  game->SetNewUserName(name);
  ASSERT_TRUE(StepUntil([&] { return server_.Requests("GET /api/UserProfile/SetName/") == 1; }, 60));
  EXPECT_EQ(server_.Requests("GET /api/UserProfile/SetName/Ann%20B%2F2%3F%23%25 200 "), 1);
  const nlohmann::json table = Table();
  const nlohmann::json* row = Row(table, id);
  ASSERT_NE(row, nullptr) << table.dump();
  EXPECT_EQ(row->at("Name").get<std::string>(), name);
}

TEST_F(ServerClientTest, TheTokenIsReusedUntilItsEndTimeAndRenewedAfter) {
  StartGame(Online());
  ServerManager* server = Server();
  ASSERT_GT(Game::Instance()->User->Id, 0);
  EXPECT_TRUE(server->Token.empty()) << "a token is fetched only when a request needs one";

  Run(server->SetHighScore(10));
  Run(server->SetHighScore(20));
  Run(server->SetName("Bo"));
  EXPECT_EQ(server_.Requests("POST /api/UserProfile/GetToken 200 "), 1);
  EXPECT_EQ(server_.Requests("GET /api/UserProfile/SetHighScore/20 200 "), 1);
  ASSERT_TRUE(server->TokenEndTime);
  // The server's tokens are valid for an hour; the end time comes from the token's "exp".
  const auto left = *server->TokenEndTime - ServerManager::Clock::now();
  EXPECT_GT(left, std::chrono::minutes(58));
  EXPECT_LT(left, std::chrono::minutes(61));

  // Past its end time the next request fetches a new token before it is sent.
  server->TokenEndTime = ServerManager::Clock::now() - std::chrono::seconds(1);
  Run(server->SetHighScore(30));
  EXPECT_EQ(server_.Requests("POST /api/UserProfile/GetToken 200 "), 2);
  EXPECT_EQ(server_.Requests("GET /api/UserProfile/SetHighScore/30 200 "), 1);
  EXPECT_GT(*server->TokenEndTime, ServerManager::Clock::now() + std::chrono::minutes(58));

  // Every request carried the settings version, the token's too (the analytics batches are the
  // engine's collector posts, not calls of the game's request layer).
  int api_lines = 0;
  for (const std::string& line : server_.Lines()) {
    if (line.find(" /api/") == std::string::npos || line.find(" /api/Analytics/") != std::string::npos) continue;
    ++api_lines;
    EXPECT_NE(line.find("SettingsVersion=1"), std::string::npos) << line;
  }
  EXPECT_GE(api_lines, 6);
}

TEST_F(ServerClientTest, A404ReportsNothingAndATokenRequestWithoutAccountSendsNothing) {
  StartGame(Online());
  ServerManager* server = Server();

  auto response = std::make_shared<ResponseData>();
  Run(server->GetRequest("NoSuchCall", "file", false, nullptr, response));
  EXPECT_FALSE(response->isNetworkError);
  EXPECT_FALSE(response->dataString);
  bool called = false;
  Run(server->GetRequest("NoSuchCall", "file", false, [&](auto, auto) { called = true; }, nullptr));
  EXPECT_FALSE(called) << "a GET answered with an error status calls nobody back";
  EXPECT_EQ(Log().Count("Cant get settings meta from the server. Error: HTTP/1.1 404 Not Found uri = NoSuchCall"), 2u);

  // A player without an account: a request that needs the token is not sent at all.
  Game::Instance()->User->Id = 0;
  server->Token.clear();
  auto no_account = std::make_shared<ResponseData>();
  Run(server->GetRequest("UserProfile/SetHighScore/5", "", true, nullptr, no_account));
  EXPECT_FALSE(no_account->dataString);
  EXPECT_FALSE(no_account->isNetworkError);
  EXPECT_EQ(server_.Requests("/api/UserProfile/SetHighScore/5"), 0);
  EXPECT_EQ(server_.Requests("/api/UserProfile/GetToken"), 0);
  EXPECT_TRUE(Log().Contains("UserProfile for GetToken is wrong (Id <= 0 or Password is empty)"));

  // The probe counts any answer of the server as connected.
  std::optional<bool> online;
  Run(server->Ping([&](bool up) { online = up; }));
  EXPECT_EQ(online, true);
}

}  // namespace
}  // namespace Brannoc
