// The high-score cache: built once per change of the table, and each serving thread's own copy
// of the answer never outlives a change or passes to another cache.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "server/high_score_cache.h"

namespace {

using namespace Brannoc::Server;

// A table the test sets, with the generation the test moves on and a count of table reads.
class TableStorage : public Storage {
 public:
  std::vector<ScoreRow> Rows;
  std::atomic<uint64_t> Generation{1};
  std::atomic<int> TableReads{0};

  int64_t CreateAccount(const SecretHash&) override { return 0; }
  std::optional<SecretHash> FindSecretHash(int64_t) override { return std::nullopt; }
  bool SetName(int64_t, std::string_view) override { return false; }
  bool SetHighScore(int64_t, int32_t, int64_t) override { return false; }
  std::vector<ScoreRow> TopScores(int) override {
    ++TableReads;
    return Rows;
  }
  uint64_t TableGeneration() override { return Generation.load(); }
  int SchemaVersion() override { return 1; }
};

TEST(HighScoreCacheTest, ReadsTheTableOncePerChangeOverAllThreads) {
  TableStorage storage;
  storage.Rows = {{.Id = 1, .Name = "Ann", .Score = 10}};
  HighScoreCache cache(storage);
  auto read_everywhere = [&] {
    std::vector<std::thread> threads;
    std::vector<std::string> seen(4);
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&, i] {
        for (int n = 0; n < 100; ++n) seen[i] = *cache.Get();
      });
    for (auto& t : threads) t.join();
    return seen;
  };
  EXPECT_EQ(read_everywhere(), std::vector<std::string>(4, R"([{"Id":1,"Name":"Ann","Score":10}])"));
  EXPECT_EQ(storage.TableReads, 1);

  // After a change every thread, also one that holds a copy of the old answer, serves the new one.
  storage.Rows = {{.Id = 2, .Name = "Bo", .Score = 20}};
  ++storage.Generation;
  EXPECT_EQ(read_everywhere(), std::vector<std::string>(4, R"([{"Id":2,"Name":"Bo","Score":20}])"));
  EXPECT_EQ(*cache.Get(), R"([{"Id":2,"Name":"Bo","Score":20}])");
  EXPECT_EQ(storage.TableReads, 2);
}

TEST(HighScoreCacheTest, ACacheInThePlaceOfAnotherServesItsOwnTable) {
  // Same generation, same address: only the cache's identity tells the thread's copy apart.
  TableStorage first, second;
  first.Rows = {{.Id = 1, .Name = "Ann", .Score = 10}};
  second.Rows = {{.Id = 7, .Name = "Cy", .Score = 70}};
  std::optional<HighScoreCache> cache;
  cache.emplace(first);
  EXPECT_EQ(*cache->Get(), R"([{"Id":1,"Name":"Ann","Score":10}])");
  cache.reset();
  cache.emplace(second);
  EXPECT_EQ(*cache->Get(), R"([{"Id":7,"Name":"Cy","Score":70}])");
}

TEST(HighScoreCacheTest, AnAnswerHandedOutStaysWholeAfterAChange) {
  TableStorage storage;
  storage.Rows = {{.Id = 1, .Name = "Ann", .Score = 10}};
  HighScoreCache cache(storage);
  const auto sending = cache.Get();
  storage.Rows = {};
  ++storage.Generation;
  EXPECT_EQ(*cache.Get(), "[]");
  EXPECT_EQ(*sending, R"([{"Id":1,"Name":"Ann","Score":10}])");
}

}  // namespace
