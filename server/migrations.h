// The database schema and the statements both storage back ends run, as SQL text that SQLite and
// PostgreSQL read alike (parameters are written $1, $2, ...; both accept that form).
//
// A back end opening a database:
//   1. runs kCreateVersionTable, then reads kReadVersion (NULL: version 0);
//   2. runs, in order and each in its own transaction together with kWriteVersion, every migration
//      whose Number is above that version (its statements one at a time, split at ";");
//   3. refuses a database whose version is above the last migration here (a newer server made it).
// Several servers may start at once on one shared database; a back end that allows that takes a
// lock around steps 1-3 (PostgreSQL: an advisory lock).
//
// Migrations are never edited once released; a change of schema is a new migration at the end.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace Brannoc::Server {

struct Migration {
  int Number;              // 1, 2, 3, ... without gaps
  std::string_view Name;   // what it does, for the log
  std::string_view Sql;    // statements separated by ";" (none holds a ";" of its own)
};

// Every migration, in order.
std::span<const Migration> Migrations();

// The statements of a migration's Sql, split at ";", each trimmed, empty ones left out.
std::vector<std::string_view> SplitStatements(std::string_view sql);

namespace Sql {

inline constexpr std::string_view kCreateVersionTable = "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
inline constexpr std::string_view kReadVersion = "SELECT MAX(version) FROM schema_version";
// $1 the migration's Number; run in the migration's transaction.
inline constexpr std::string_view kWriteVersion = "INSERT INTO schema_version (version) VALUES ($1)";

// $1 nothing; returns the new Id. Ids come from a one-row counter rather than an auto-increment
// column because the two databases spell those differently.
inline constexpr std::string_view kNextAccountId = "UPDATE account_ids SET last_id = last_id + 1 WHERE only_row = 1 RETURNING last_id";
// $1 id, $2 secret hash (64 lower-case hexadecimal digits), $3 name.
inline constexpr std::string_view kInsertAccount = "INSERT INTO accounts (id, secret_hash, name) VALUES ($1, $2, $3)";
// $1 id; returns secret_hash.
inline constexpr std::string_view kFindSecretHash = "SELECT secret_hash FROM accounts WHERE id = $1";
// $1 id, $2 name; one row changed when the account exists.
inline constexpr std::string_view kSetName = "UPDATE accounts SET name = $2 WHERE id = $1";
// $1 id, $2 score, $3 microseconds since 1970; one row changed when the score rose.
inline constexpr std::string_view kSetHighScore =
    "UPDATE accounts SET score = $2, score_reached_at = $3 WHERE id = $1 AND (score IS NULL OR score < $2)";
// $1 limit; returns id, name, score, best first.
inline constexpr std::string_view kTopScores =
    "SELECT id, name, score FROM accounts WHERE score IS NOT NULL ORDER BY score DESC, score_reached_at ASC, id ASC LIMIT $1";

// $1 batch id; a row when the batch is already stored.
inline constexpr std::string_view kAnalyticsBatchStored = "SELECT 1 FROM analytics_events WHERE batch_id = $1 LIMIT 1";
// $1 batch id, $2 seq, $3 microseconds since 1970, $4 time, $5 name, $6 params. A row that is
// already there (the same batch stored at the same moment by another instance) stays as it was.
inline constexpr std::string_view kInsertAnalyticsEvent =
    "INSERT INTO analytics_events (batch_id, seq, received_at, time, name, params) VALUES ($1, $2, $3, $4, $5, $6) "
    "ON CONFLICT (batch_id, seq) DO NOTHING";
// $1 limit; returns batch_id, seq, time, name, params in the order they arrived.
inline constexpr std::string_view kAnalyticsEvents =
    "SELECT batch_id, seq, time, name, params FROM analytics_events ORDER BY received_at ASC, batch_id ASC, seq ASC LIMIT $1";
}  // namespace Sql
}  // namespace Brannoc::Server
