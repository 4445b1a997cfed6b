// The SQLite back end against the Storage contract: ids, the best score and its moment, the
// table's order and size, the generation the cache watches, migrations on reopen.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "server/migrations.h"
#include "server_fixture.h"

namespace {

using namespace Brannoc::Server;

class SqliteStorageTest : public ::testing::Test {
 protected:
  Brannoc::Server::Testing::TempFolder temp;
  std::filesystem::path file = temp.Path() / "db.sqlite";
};

TEST_F(SqliteStorageTest, AccountsGetIncreasingIdsAndKeepTheirHash) {
  SqliteStorage s(file);
  SecretHash a{}, b{};
  a.fill(0xAB);
  b[31] = 1;
  EXPECT_EQ(s.CreateAccount(a), 1);
  EXPECT_EQ(s.CreateAccount(b), 2);
  EXPECT_EQ(s.FindSecretHash(1), a);
  EXPECT_EQ(s.FindSecretHash(2), b);
  EXPECT_FALSE(s.FindSecretHash(3).has_value());
  EXPECT_FALSE(s.FindSecretHash(0).has_value());
}

TEST_F(SqliteStorageTest, TheBestScoreAndTheMomentItWasFirstReachedAreKept) {
  SqliteStorage s(file);
  const int64_t a = s.CreateAccount({}), b = s.CreateAccount({}), c = s.CreateAccount({});
  EXPECT_TRUE(s.SetHighScore(a, 50, 300));
  EXPECT_TRUE(s.SetHighScore(b, 50, 200));
  EXPECT_FALSE(s.SetHighScore(b, 50, 100));  // equal: the first moment stays
  EXPECT_FALSE(s.SetHighScore(a, 49, 1));
  EXPECT_TRUE(s.SetHighScore(c, 0, 400));
  EXPECT_FALSE(s.SetHighScore(99, 10, 1));  // no such account
  EXPECT_EQ(s.TopScores(10), (std::vector<ScoreRow>{{b, "Player_2", 50}, {a, "Player_1", 50}, {c, "Player_3", 0}}));
  // Same score and same moment: by Id.
  const int64_t d = s.CreateAccount({});
  EXPECT_TRUE(s.SetHighScore(d, 50, 200));
  EXPECT_EQ(s.TopScores(2), (std::vector<ScoreRow>{{b, "Player_2", 50}, {d, "Player_4", 50}}));
  EXPECT_EQ(s.TopScores(0), std::vector<ScoreRow>{});
}

TEST_F(SqliteStorageTest, AccountsWithoutAScoreAreNotInTheTable) {
  SqliteStorage s(file);
  s.CreateAccount({});
  EXPECT_TRUE(s.SetName(1, "Named"));
  EXPECT_FALSE(s.SetName(2, "Nobody"));
  EXPECT_EQ(s.TopScores(10), std::vector<ScoreRow>{});
}

TEST_F(SqliteStorageTest, TheGenerationChangesWithEveryWriteThatChangesTheTable) {
  SqliteStorage s(file);
  const int64_t a = s.CreateAccount({});
  uint64_t g = s.TableGeneration();
  ASSERT_TRUE(s.SetHighScore(a, 5, 1));
  EXPECT_NE(s.TableGeneration(), g);
  g = s.TableGeneration();
  ASSERT_TRUE(s.SetName(a, "New"));
  EXPECT_NE(s.TableGeneration(), g);
  g = s.TableGeneration();
  ASSERT_FALSE(s.SetHighScore(a, 4, 2));
  s.TopScores(10);
  EXPECT_EQ(s.TableGeneration(), g);
}

TEST_F(SqliteStorageTest, ReopeningKeepsTheDataAndRunsNoMigrationTwice) {
  {
    SqliteStorage s(file);
    EXPECT_EQ(s.SchemaVersion(), static_cast<int>(Migrations().size()));
    s.SetHighScore(s.CreateAccount({}), 7, 1);
  }
  SqliteStorage again(file);
  EXPECT_EQ(again.SchemaVersion(), static_cast<int>(Migrations().size()));
  EXPECT_EQ(again.TopScores(10), (std::vector<ScoreRow>{{1, "Player_1", 7}}));
  EXPECT_EQ(again.CreateAccount({}), 2);
}

TEST_F(SqliteStorageTest, ADatabaseFromANewerServerIsRefused) {
  { SqliteStorage s(file); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO schema_version (version) VALUES (99)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  try {
    SqliteStorage s(file);
    FAIL() << "opened";
  } catch (const StorageError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() + ": the database is at schema version 99, newer than this server knows (" + std::to_string(Migrations().back().Number) + ")");
  }
}

TEST_F(SqliteStorageTest, OpenStoragePicksTheBackEndByScheme) {
  auto s = OpenStorage("sqlite:" + file.string());
  EXPECT_EQ(s->CreateAccount({}), 1);
  try {
    OpenStorage("mysql://user:hunter2@host/db");
    FAIL() << "opened";
  } catch (const StorageError& e) {
    const std::string what = e.what();
    EXPECT_TRUE(what.starts_with("--db: no database back end for \"mysql:\" (this server has ")) << what;
    EXPECT_EQ(what.find("hunter2"), std::string::npos);
  }
  EXPECT_THROW(OpenStorage("sqlite:" + (temp.Path() / "no" / "such" / "folder.db").string()), StorageError);
}

TEST(MigrationsTest, NumberedFromOneWithoutGapsAndSplitIntoStatements) {
  int expected = 1;
  for (const Migration& m : Migrations()) EXPECT_EQ(m.Number, expected++);
  EXPECT_EQ(SplitStatements(" A ;\n B;;C "), (std::vector<std::string_view>{"A", "B", "C"}));
}

TEST(SecretHashTest, HexFormRoundTripsAndRefusesAnythingElse) {
  SecretHash h{};
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(i * 9);
  const std::string hex = SecretHashToHex(h);
  EXPECT_EQ(hex.substr(0, 8), "0009121b");
  EXPECT_EQ(SecretHashFromHex(hex), h);
  EXPECT_FALSE(SecretHashFromHex(hex.substr(1)).has_value());
  std::string upper = hex;
  upper[2] = 'A';
  EXPECT_FALSE(SecretHashFromHex(upper).has_value());
}

}  // namespace
