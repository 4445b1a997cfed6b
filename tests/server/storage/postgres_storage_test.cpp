// What only the PostgreSQL back end does: hear other instances' writes, replace connections that
// break, and keep the URL's password out of its errors.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/postgres_storage.h"
#include "tests/server/storage/scratch_folder.h"
#include "tests/server/test_database.h"

namespace {

using Brannoc::Server::Storage;
using Brannoc::Server::StorageError;
using Brannoc::Server::Testing::Backend;
using Brannoc::Server::Testing::TestDatabase;

class PostgresStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!database.Unavailable().empty()) GTEST_SKIP() << database.Unavailable();
    writer = database.Open();
    reader = database.Open();
  }

  // Waits up to limit for the reader's generation to leave `from`; whether it did.
  bool GenerationMovesOn(uint64_t from, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (reader->TableGeneration() != from) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return reader->TableGeneration() != from;
  }

  // Ends every connection this test's instances hold, the listeners' among them.
  void CutConnections() {
    ASSERT_EQ(Brannoc::Server::Testing::RunOnPostgres(database.ClusterUrl(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
                                                                     database.Schema() + "'"),
              "");
  }

  // Settles the listeners: once both have heard a first write, later ones are heard too.
  void WaitForListeners() {
    const int64_t id = writer->CreateAccount({});
    for (int score = 1; score < 100; ++score) {
      const uint64_t before = reader->TableGeneration();
      writer->SetHighScore(id, score, score);
      if (GenerationMovesOn(before, std::chrono::milliseconds(200))) return;
    }
    FAIL() << "the reader never heard the writer";
  }

  Brannoc::Server::Testing::ScratchFolder folder;
  TestDatabase database{folder.Path(), Backend::POSTGRES};
  std::unique_ptr<Storage> writer, reader;
};

TEST_F(PostgresStorageTest, AWriteThroughOneInstanceMovesTheOthersTableGenerationWithinOneSecond) {
  WaitForListeners();
  const int64_t id = writer->CreateAccount({});
  struct Case {
    const char* what;
    std::function<bool()> write;
  } cases[] = {
      {"a higher score", [&] { return writer->SetHighScore(id, 500, 1); }},
      {"a new name", [&] { return writer->SetName(id, "Renamed"); }},
  };
  for (const Case& c : cases) {
    const uint64_t before = reader->TableGeneration();
    ASSERT_TRUE(c.write()) << c.what;
    EXPECT_TRUE(GenerationMovesOn(before, std::chrono::seconds(1))) << c.what;
  }
  EXPECT_EQ(reader->TopScores(1).at(0).Name, "Renamed");
}

TEST_F(PostgresStorageTest, BrokenConnectionsAreReplacedAndTheListenerComesBack) {
  const int64_t id = writer->CreateAccount({});
  ASSERT_TRUE(writer->SetHighScore(id, 10, 1));
  ASSERT_EQ(reader->TopScores(5).size(), 1u);
  CutConnections();
  // The first request on a cut connection may fail (nothing is retried); the next one works.
  for (Storage* s : {writer.get(), reader.get()}) {
    try {
      s->TopScores(5);
    } catch (const StorageError&) {
    }
    EXPECT_EQ(s->TopScores(5).size(), 1u);
  }
  EXPECT_TRUE(writer->SetHighScore(id, 20, 2));
  EXPECT_EQ(reader->TopScores(1).at(0).Score, 20);
  // The reader's listener reconnects and hears the writer again.
  WaitForListeners();
}

TEST_F(PostgresStorageTest, ErrorsNeverHoldTheUrlsPassword) {
  const std::string cluster = database.ClusterUrl();
  const std::string host = cluster.substr(cluster.find("host="));
  const std::string urls[] = {
      "postgresql://brannoc:hunter2secret@/no_such_database?" + host,
      "postgresql://nobody_here:hunter2secret@/postgres?" + host,
      "postgresql://brannoc:hunter2secret@/postgres?host=/no/such/folder",
  };
  for (const std::string& url : urls) {
    try {
      Brannoc::Server::OpenStorage(url);
      ADD_FAILURE() << "opened " << url;
    } catch (const StorageError& e) {
      EXPECT_EQ(std::string(e.what()).find("hunter2secret"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("postgresql: cannot connect: ", 0), 0u) << e.what();
    }
  }
}

TEST_F(PostgresStorageTest, RequestsBeyondThePoolWaitForAConnection) {
  Brannoc::Server::PostgresStorage small(database.Url(), {.Connections = 2});
  const int64_t id = small.CreateAccount({});
  std::vector<std::thread> threads;
  std::atomic<int> done{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) small.SetHighScore(id, t * 100 + i, t * 100 + i);
      done.fetch_add(1);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(done.load(), 8);
  EXPECT_EQ(small.TopScores(1).at(0).Score, 719);
  // At most the small pool's 2 and its listener, and the fixture's two instances' one each and
  // their listeners.
  EXPECT_EQ(Brannoc::Server::Testing::RunOnPostgres(database.ClusterUrl(), "DO $$ BEGIN IF (SELECT count(*) FROM pg_stat_activity WHERE application_name = '" +
                                                                   database.Schema() + "') > 7 THEN RAISE 'too many connections'; END IF; END $$"),
            "");
}

}  // namespace
