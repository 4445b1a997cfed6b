// The high-score table read (the best 100 rows, as the storage answers it when the cache must be
// rebuilt, and as JSON) at 10^3 and at 10^6 accounts with a score, on SQLite and, when
// BRANNOC_BENCH_POSTGRES holds a libpq URL of a scratch database, on PostgreSQL. The goal is the
// read at 10^6 accounts in no more than 3 times the time at 10^3: the table walks the score index
// from its start. BM_CachedTable is what a read costs between writes.
//
//   cmake --preset bench && cmake --build --preset bench --target brannoc_server_bench
//   build/bench/bench/brannoc_server_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Filling 10^6 accounts takes a few seconds; each database is made once per run, in a temporary
// folder (SQLite) or a schema of its own (PostgreSQL), and removed at the end.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/high_score_cache.h"
#include "server/storage.h"

namespace {

using Brannoc::Server::OpenStorage;
using Brannoc::Server::Storage;

// Every account gets a score; one in 7 shares its score with others, so ties are ordered too.
constexpr const char* kFill =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
    "INSERT INTO accounts (id, secret_hash, name, score, score_reached_at) "
    "SELECT i, '00', 'Player_' || i, (i * 7919) %% 1000003, i FROM n";
constexpr const char* kFillPostgres =
    "INSERT INTO accounts (id, secret_hash, name, score, score_reached_at) "
    "SELECT i, '00', 'Player_' || i, (i::bigint * 7919) %% 1000003, i FROM generate_series(1, %d) AS i";

std::string Format(const char* pattern, int n) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, n);
  return text;
}

struct Database {
  std::string url;
  std::string cleanup;  // a folder to remove, or a schema to drop
  bool postgres = false;
  std::unique_ptr<Storage> storage;
};

void RunPostgres(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  PGresult* r = PQexec(c, sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  const std::string error = ok ? "" : PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error(error);
}

Database Make(bool postgres, int accounts) {
  Database d;
  d.postgres = postgres;
  if (!postgres) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brannoc-bench-XXXXXX").string();
    d.cleanup = ::mkdtemp(pattern.data());
    const std::string file = d.cleanup + "/bench.db";
    d.url = "sqlite:" + file;
    OpenStorage(d.url);  // migrate
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, Format(kFill, accounts).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  } else {
    const std::string base = std::getenv("BRANNOC_BENCH_POSTGRES");
    d.cleanup = "bench_" + std::to_string(accounts);
    RunPostgres(base, "DROP SCHEMA IF EXISTS " + d.cleanup + " CASCADE");
    RunPostgres(base, "CREATE SCHEMA " + d.cleanup);
    d.url = base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + d.cleanup;
    OpenStorage(d.url);
    RunPostgres(d.url, Format(kFillPostgres, accounts));
    RunPostgres(d.url, "ANALYZE accounts");
  }
  d.storage = OpenStorage(d.url);
  return d;
}

// Made on first use and kept for the run.
Storage& Get(bool postgres, int accounts) {
  static std::map<std::pair<bool, int>, Database> made;
  static struct Cleanup {
    ~Cleanup() {
      for (auto& [key, d] : made) {
        d.storage.reset();
        if (d.postgres)
          RunPostgres(std::getenv("BRANNOC_BENCH_POSTGRES"), "DROP SCHEMA " + d.cleanup + " CASCADE");
        else
          std::filesystem::remove_all(d.cleanup);
      }
    }
  } cleanup;
  auto found = made.find({postgres, accounts});
  if (found == made.end()) found = made.emplace(std::pair{postgres, accounts}, Make(postgres, accounts)).first;
  return *found->second.storage;
}

void TableRead(benchmark::State& state, bool postgres) {
  if (postgres && !std::getenv("BRANNOC_BENCH_POSTGRES")) {
    state.SkipWithError("BRANNOC_BENCH_POSTGRES is not set");
    return;
  }
  Storage& storage = Get(postgres, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string json = Brannoc::Server::HighScoreJson(storage.TopScores(Brannoc::Server::kHighScoreRows));
    benchmark::DoNotOptimize(json);
  }
}

void BM_TableReadSqlite(benchmark::State& state) { TableRead(state, false); }
void BM_TableReadPostgres(benchmark::State& state) { TableRead(state, true); }
BENCHMARK(BM_TableReadSqlite)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableReadPostgres)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_CachedTable(benchmark::State& state) {
  Brannoc::Server::HighScoreCache cache(Get(false, 1000));
  for (auto _ : state) benchmark::DoNotOptimize(cache.Get());
}
BENCHMARK(BM_CachedTable);

}  // namespace

BENCHMARK_MAIN();
