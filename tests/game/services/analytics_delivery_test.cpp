// The desktop analytics back end delivering events: the events file stays whole when the process
// is killed during a flush, and batches posted to the real brannoc-server on loopback are kept
// while the server cannot be reached, then stored there exactly once (also when a batch is sent
// again after its answer was lost). The install record goes out once, also across starts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/file_util.h"
#include "engine/platform/analytics.h"
#include "engine/platform/application.h"
#include "game/services/attribution_comp.h"
#include "tests/server/child_server.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace Brannoc {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A child process flushes large batches and is killed with SIGKILL at a moment inside a flush
// (it says through a pipe when one begins), ten times over the same folder, at different delays or
// the moment the file changes: the file holds whole batches only, every line one whole event.
TEST(AnalyticsFile, AKillDuringAFlushLeavesOnlyWholeBatchesOfWholeLines) {
  Testing::TempFolder temp;
  const std::string folder = (temp.Path() / "analytics").string();
  const std::string path = folder + "/events.jsonl";
  constexpr int kBatch = 2000;
  for (int round = 0; round < 10; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      engine::FileAnalyticsService service(folder);
      for (int flush = 0;; ++flush) {
        for (int i = 0; i < kBatch; ++i)
          service.Report("level_finish", {{"world", 1}, {"level", i}, {"result", std::string(400, 'x')}, {"time", flush}, {"progress", 50}});
        const char begins = 'f';
        if (::write(pipe_fds[1], &begins, 1) != 1) ::_exit(1);
        service.Flush();
      }
    }
    ::close(pipe_fds[1]);
    // Time one whole round of the child (a batch made and flushed), then kill at a different
    // point of the next one each time, from its start to its end.
    char begun = 0;
    ASSERT_EQ(::read(pipe_fds[0], &begun, 1), 1);
    const auto first = std::chrono::steady_clock::now();
    ASSERT_EQ(::read(pipe_fds[0], &begun, 1), 1);
    const auto cycle = std::chrono::steady_clock::now() - first;
    if (round % 2 == 0) {
      std::this_thread::sleep_for(cycle * (round + 1) / 11);
    } else {
      // Or the moment the file is first seen to change: a writer that appends in place is caught
      // half-way through its batch.
      std::error_code ec;
      const auto before = fs::file_size(path, ec);
      for (auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < cycle * 4;)
        if (fs::file_size(path, ec) != before) break;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe_fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::optional<std::string> text = engine::ReadFile(path);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->empty() || text->back() == '\n') << "round " << round;
    const std::vector<std::string> lines = Lines(path);
    EXPECT_EQ(lines.size() % kBatch, 0u) << "round " << round;
    EXPECT_GE(lines.size(), static_cast<std::size_t>(kBatch) * (round + 1));
    for (const std::string& line : lines) {
      const auto j = nlohmann::json::parse(line, nullptr, false);
      ASSERT_TRUE(j.is_object() && j["name"] == "level_finish" && j["params"].size() == 5) << line;
    }
  }
}

// The brannoc-server program on loopback, serving the packaged settings, on a SQLite file.
class CollectorTest : public GameFixture {
 protected:
  std::string BuildDir() const {
    const char* dir = std::getenv("BRANNOC_BUILD_DIR");
    return dir ? dir : ".";
  }
  std::unique_ptr<Server::Testing::ChildServer> StartServer() {
    fs::create_directories(server_dir_.Path() / "bundles");
    auto server = std::make_unique<Server::Testing::ChildServer>(
        BuildDir() + "/server/brannoc-server",
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", "sqlite:" + Db(), "--content", BuildDir() + "/share/brannoc/resources",
                                 "--bundles", (server_dir_.Path() / "bundles").string(), "--secret-file",
                                 (server_dir_.Path() / "secret.key").string(), "--settings-version", "1", "--dev", "--threads", "2"});
    port_ = server->WaitForPort();
    EXPECT_NE(port_, 0);
    return server;
  }
  std::string Db() const { return (server_dir_.Path() / "server.db").string(); }
  std::string Ca() const { return (server_dir_.Path() / "brannoc-dev-ca.pem").string(); }
  std::string Collector(int port) const { return "https://127.0.0.1:" + std::to_string(port) + "/api/"; }
  // A port nothing listens on: taken from the system and let go.
  static int DeadPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }
  // The app's analytics service, posting to `collector`.
  engine::FileAnalyticsService& UseCollector(const std::string& collector) {
    auto service = std::make_unique<engine::FileAnalyticsService>(AppDataDir() + "/analytics", collector, Ca());
    engine::FileAnalyticsService& s = *service;
    engine::Analytics::SetService(std::move(service));
    return s;
  }
  void WaitForPosts(engine::FileAnalyticsService& s) {
    Step();  // the first poll posts what an earlier run left
    ASSERT_TRUE(StepUntil([&] { return !s.Posting(); }, 2000));
  }
  // (batch id, name, params) of every stored event, in arrival order.
  std::vector<std::string> Stored() const {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Db().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT batch_id, name, params FROM analytics_events ORDER BY received_at, batch_id, seq", -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + " " +
                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) + " " +
                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
  }

  Testing::TempFolder server_dir_;
  int port_ = 0;
};

TEST_F(CollectorTest, AFailedPostKeepsTheBatchWhichIsStoredOnceWhenTheServerIsBack) {
  StartApp();
  {
    // The server is down: the batch is written to the file and kept in the outbox.
    engine::FileAnalyticsService& s = UseCollector(Collector(DeadPort()));
    s.Report("level_start", {{"level", 1}, {"world", 1}});
    s.Flush();
    ASSERT_NO_FATAL_FAILURE(WaitForPosts(s));
    ASSERT_EQ(s.OutboxIds().size(), 1u);
    EXPECT_EQ(Lines(s.EventsPath()).size(), 1u);
  }
  const std::string first_id = engine::FileAnalyticsService(AppDataDir() + "/analytics").OutboxIds().at(0);
  const fs::path outbox = AppDataDir() + "/analytics/outbox";
  const fs::path kept = fs::directory_iterator(outbox)->path();
  const std::string kept_body = *engine::ReadFile(kept.string());

  auto server = StartServer();
  ASSERT_NE(port_, 0);
  engine::FileAnalyticsService& s = UseCollector(Collector(port_));
  // The next flush sends the kept batch first, then its own.
  s.Report("level_finish", {{"world", 1}, {"level", 1}, {"result", std::string("failed")}, {"time", 3}, {"progress", 16}});
  s.Flush();
  ASSERT_NO_FATAL_FAILURE(WaitForPosts(s));
  EXPECT_TRUE(s.OutboxIds().empty());
  std::vector<std::string> stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], first_id + R"( level_start {"level":1,"world":1})");
  EXPECT_TRUE(stored[1].ends_with(R"( level_finish {"world":1,"level":1,"result":"failed","time":3,"progress":16})")) << stored[1];
  // A flush with nothing new sends nothing.
  s.Flush();
  ASSERT_NO_FATAL_FAILURE(WaitForPosts(s));
  EXPECT_EQ(Stored(), stored);

  // A run killed after the server stored a batch but before it dropped it from the outbox sends it
  // again at the next start: the server keeps it once, and the outbox lets it go.
  ASSERT_EQ(engine::WriteFileAtomic(kept.string(), kept_body), "");
  engine::FileAnalyticsService& again = UseCollector(Collector(port_));
  ASSERT_NO_FATAL_FAILURE(WaitForPosts(again));
  EXPECT_TRUE(again.OutboxIds().empty());
  EXPECT_EQ(Stored(), stored);
  // Events and file lines agree: each event once in the file too.
  EXPECT_EQ(Lines(again.EventsPath()).size(), 2u);
}

TEST_F(CollectorTest, TheInstallIsRecordedOnceAndSentOnceAcrossStarts) {
  // First start without a collector: recorded, not sent.
  StartApp();
  Step();
  const std::string record_path = AppDataDir() + "/analytics/install.json";
  const std::optional<std::string> first = engine::ReadFile(record_path);
  ASSERT_TRUE(first);
  const auto record = nlohmann::json::parse(*first);
  const std::string application_id = engine::Application::Identifier();
  EXPECT_EQ(record["application_id"], application_id);
  EXPECT_EQ(record["queued"], false);
  StopApp();

  // A start whose collector is down queues it; a later start with the server up sends it.
  auto server = StartServer();
  ASSERT_NE(port_, 0);
  for (const int port : {DeadPort(), port_, port_}) {
    StartApp();
    engine::FileAnalyticsService& s = UseCollector(Collector(port));
    AttributionComp::RecordInstall();
    ASSERT_NO_FATAL_FAILURE(WaitForPosts(s));
    StopApp();
  }
  const auto now = nlohmann::json::parse(*engine::ReadFile(record_path));
  EXPECT_EQ(now["time"], record["time"]);  // the first start's
  EXPECT_EQ(now["queued"], true);
  EXPECT_EQ(Stored(), (std::vector<std::string>{record["id"].get<std::string>() + " install {\"application_id\":\"" + application_id + "\"}"}));
}

// The game started against a development server (--server, --server-ca) posts to it with the
// app's own service: the server's authority is trusted for the collector as for the game's calls.
TEST_F(CollectorTest, TheGamesOwnServicePostsToADevelopmentServerItWasGivenTheAuthorityOf) {
  auto server = StartServer();
  ASSERT_NE(port_, 0);
  GameOptions options;
  options.server = Collector(port_);
  options.server_ca = Ca();
  StartApp(options);
  engine::AnalyticsService& s = engine::Analytics::Service();
  ASSERT_TRUE(s.HasCollector());
  s.Report("level_start", {{"level", 2}, {"world", 1}});
  s.Flush();
  auto& file_service = dynamic_cast<engine::FileAnalyticsService&>(s);
  ASSERT_NO_FATAL_FAILURE(WaitForPosts(file_service));
  EXPECT_TRUE(file_service.OutboxIds().empty());
  bool stored = false;
  for (const std::string& row : Stored()) stored |= row.ends_with(R"( level_start {"level":2,"world":1})");
  EXPECT_TRUE(stored);
}

}  // namespace
}  // namespace Brannoc
