#include "server/migrations.h"

#include <algorithm>
#include <cctype>

namespace Brannoc::Server {
namespace {

// Types are the ones both databases know with the same meaning: BIGINT and INTEGER (64 and 32
// bits in PostgreSQL; SQLite stores any integer in up to 64 bits) and TEXT. The secret's hash is
// kept as hexadecimal text, which needs no blob type (BLOB and BYTEA differ).
constexpr Migration kMigrations[] = {
    {1, "accounts and best scores",
     "CREATE TABLE account_ids (only_row INTEGER PRIMARY KEY CHECK (only_row = 1), last_id BIGINT NOT NULL);"
     "INSERT INTO account_ids (only_row, last_id) VALUES (1, 0);"
     "CREATE TABLE accounts ("
     "  id BIGINT PRIMARY KEY,"
     "  secret_hash TEXT NOT NULL,"
     "  name TEXT NOT NULL,"
     "  score INTEGER,"            // absent until the first score
     "  score_reached_at BIGINT"   // microseconds since 1970 when score was first reached
     ");"
     // The table read walks this index from its start: the time to read the best 100 rows does not
     // grow with the number of accounts.
     "CREATE INDEX accounts_by_score ON accounts (score DESC, score_reached_at ASC, id ASC) WHERE score IS NOT NULL"},
    {2, "analytics events",
     "CREATE TABLE analytics_events ("
     "  batch_id TEXT NOT NULL,"
     "  seq INTEGER NOT NULL,"
     "  received_at BIGINT NOT NULL,"  // microseconds since 1970 when the batch arrived
     "  time TEXT NOT NULL,"
     "  name TEXT NOT NULL,"
     "  params TEXT NOT NULL,"
     "  PRIMARY KEY (batch_id, seq)"
     ");"
     "CREATE INDEX analytics_events_by_arrival ON analytics_events (received_at, batch_id, seq)"},
};

}  // namespace

std::span<const Migration> Migrations() { return kMigrations; }

std::vector<std::string_view> SplitStatements(std::string_view sql) {
  std::vector<std::string_view> out;
  while (!sql.empty()) {
    const std::size_t end = std::min(sql.find(';'), sql.size());
    std::string_view one = sql.substr(0, end);
    sql.remove_prefix(std::min(end + 1, sql.size()));
    while (!one.empty() && std::isspace(static_cast<unsigned char>(one.front()))) one.remove_prefix(1);
    while (!one.empty() && std::isspace(static_cast<unsigned char>(one.back()))) one.remove_suffix(1);
    if (!one.empty()) out.push_back(one);
  }
  return out;
}

}  // namespace Brannoc::Server
