// What every storage back end promises (server/storage.h), checked on SQLite and on PostgreSQL
// alike: Ids across instances on one database, migrations run once, names kept byte for byte,
// the best score and its first moment, unknown accounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "server/migrations.h"
#include "tests/server/storage/scratch_folder.h"
#include "tests/server/test_database.h"

namespace {

using Brannoc::Server::ScoreRow;
using Brannoc::Server::SecretHash;
using Brannoc::Server::Storage;
using Brannoc::Server::StorageError;
using Brannoc::Server::Testing::Backend;
using Brannoc::Server::Testing::TestDatabase;

class StorageContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (!database.Unavailable().empty()) GTEST_SKIP() << database.Unavailable();
    storage = database.Open();
  }

  static SecretHash Hash(uint8_t seed) {
    SecretHash h{};
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(seed + i * 7);
    return h;
  }

  Brannoc::Server::Testing::ScratchFolder folder;
  TestDatabase database{folder.Path(), GetParam()};
  std::unique_ptr<Storage> storage;
};

TEST_P(StorageContract, IdsAreNeverGivenTwiceAcrossInstancesAndThreads) {
  std::unique_ptr<Storage> other = database.Open();
  constexpr int kThreads = 4, kEach = 40;
  std::vector<std::vector<int64_t>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      Storage& s = t % 2 ? *other : *storage;
      for (int i = 0; i < kEach; ++i) made[t].push_back(s.CreateAccount(Hash(static_cast<uint8_t>(t))));
    });
  for (auto& t : threads) t.join();
  std::set<int64_t> ids;
  for (int t = 0; t < kThreads; ++t)
    for (int64_t id : made[t]) {
      EXPECT_GT(id, 0);
      ids.insert(id);
      // Each instance finds what the other stored.
      EXPECT_EQ(((t % 2) ? storage : other)->FindSecretHash(id), Hash(static_cast<uint8_t>(t))) << id;
    }
  EXPECT_EQ(ids.size(), std::size_t{kThreads * kEach});
}

TEST_P(StorageContract, InstancesOpeningOneFreshDatabaseTogetherMigrateItOnce) {
  // A second, fresh database, opened by four instances at the same moment.
  Brannoc::Server::Testing::ScratchFolder other_folder;
  TestDatabase fresh(other_folder.Path(), GetParam());
  std::vector<std::unique_ptr<Storage>> opened(4);
  std::vector<std::string> errors(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < opened.size(); ++i)
    threads.emplace_back([&, i] {
      try {
        opened[i] = fresh.Open();
      } catch (const StorageError& e) {
        errors[i] = e.what();
      }
    });
  for (auto& t : threads) t.join();
  const int latest = Brannoc::Server::Migrations().back().Number;
  for (std::size_t i = 0; i < opened.size(); ++i) {
    ASSERT_TRUE(opened[i]) << errors[i];
    EXPECT_EQ(opened[i]->SchemaVersion(), latest);
  }
  // Each migration was recorded once: a unique index over the versions can be built.
  EXPECT_EQ(fresh.Run("CREATE UNIQUE INDEX versions_once ON schema_version (version)"), "");
  EXPECT_GT(opened[0]->CreateAccount(Hash(1)), 0);
}

TEST_P(StorageContract, ADatabaseOfANewerSchemaIsRefused) {
  storage.reset();
  ASSERT_EQ(database.Run("INSERT INTO schema_version (version) VALUES (9999)"), "");
  try {
    database.Open();
    FAIL() << "opened a database of schema version 9999";
  } catch (const StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 9999, newer than this server knows"), std::string::npos) << e.what();
  }
}

TEST_P(StorageContract, NamesAreKeptByteForByte) {
  const std::string names[] = {
      "O'Brien",
      "'); DROP TABLE accounts; --",
      "\"quoted\" \\ back",
      "$1 %s %n",
      "Игрок №1",
      "\xF0\x9F\x98\x80 smile",
      "",
  };
  for (const std::string& name : names) {
    const int64_t id = storage->CreateAccount(Hash(2));
    ASSERT_TRUE(storage->SetName(id, name)) << name;
    ASSERT_TRUE(storage->SetHighScore(id, 10, 1));
    const std::vector<ScoreRow> top = database.Open()->TopScores(1000);
    const auto row = std::find_if(top.begin(), top.end(), [&](const ScoreRow& r) { return r.Id == id; });
    ASSERT_NE(row, top.end()) << name;
    EXPECT_EQ(row->Name, name);
  }
}

TEST_P(StorageContract, TheBestScoreStaysWithTheMomentItWasFirstReached) {
  const int64_t a = storage->CreateAccount(Hash(3)), b = storage->CreateAccount(Hash(4)), c = storage->CreateAccount(Hash(5));
  EXPECT_TRUE(storage->SetHighScore(a, 50, 2000));
  EXPECT_TRUE(storage->SetHighScore(b, 50, 1000));  // the same score, reached earlier
  EXPECT_TRUE(storage->SetHighScore(c, 2147483647, 3000));
  // Neither a lower nor an equal score changes anything, not even the moment.
  EXPECT_FALSE(storage->SetHighScore(a, 49, 10));
  EXPECT_FALSE(storage->SetHighScore(a, 50, 10));
  const std::vector<ScoreRow> expected = {
      {.Id = c, .Name = "Player_" + std::to_string(c), .Score = 2147483647},
      {.Id = b, .Name = "Player_" + std::to_string(b), .Score = 50},
      {.Id = a, .Name = "Player_" + std::to_string(a), .Score = 50},
  };
  EXPECT_EQ(storage->TopScores(10), expected);
  EXPECT_EQ(storage->TopScores(2), std::vector<ScoreRow>(expected.begin(), expected.begin() + 2));
  EXPECT_EQ(storage->TopScores(0), std::vector<ScoreRow>{});
}

TEST_P(StorageContract, UnknownAccountsChangeNothing) {
  const int64_t id = storage->CreateAccount(Hash(6));
  ASSERT_TRUE(storage->SetHighScore(id, 5, 1));
  const uint64_t generation = storage->TableGeneration();
  EXPECT_FALSE(storage->FindSecretHash(id + 1000).has_value());
  EXPECT_FALSE(storage->SetName(id + 1000, "ghost"));
  EXPECT_FALSE(storage->SetHighScore(id + 1000, 99, 1));
  EXPECT_EQ(storage->TopScores(10).size(), 1u);
  // A change moves the table's generation on (and every write here was none).
  ASSERT_TRUE(storage->SetHighScore(id, 6, 2));
  EXPECT_NE(storage->TableGeneration(), generation);
}

INSTANTIATE_TEST_SUITE_P(Backends, StorageContract, ::testing::Values(Backend::SQLITE, Backend::POSTGRES),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return info.param == Backend::SQLITE ? std::string("SQLite") : std::string("PostgreSQL");
                         });

}  // namespace
