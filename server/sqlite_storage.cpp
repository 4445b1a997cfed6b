/*
 * Stores accounts, scores and analytics events in one SQLite file over a single connection. The
 * constructor opens it, brings the schema up to date and prepares the statements; the storage
 * calls then bind, step and reset those shared statements. Each of these calls holds mutex_
 * throughout, because the connection is opened without SQLite's own locking and a statement has
 * only one set of bindings and one position. Work that takes several statements runs inside BEGIN
 * IMMEDIATE, so it takes effect whole or not at all.
 */
#include "server/sqlite_storage.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "server/migrations.h"

namespace Brannoc::Server {

// A prepared statement, reset after each use.
class SqliteStorage::Statement {
 public:
  // Takes the text by length, so the view needs no terminator. When preparing fails, stmt_ stays
  // null and Fail throws, so there is nothing to finalize.
  Statement(SqliteStorage& owner, std::string_view sql) : owner_(owner) {
    if (sqlite3_prepare_v3(owner.db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
      owner.Fail("cannot prepare \"" + std::string(sql) + "\"");
  }
  ~Statement() { sqlite3_finalize(stmt_); }

  // Binds the parameter written $number. SQLite numbers parameters in the order they first
  // appear in the text, so "$2 ... $1" needs the lookup by name.
  Statement& Bind(int number, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, Index(number), value));
    return *this;
  }
  Statement& Bind(int number, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string need not outlive
    // this call.
    Check(sqlite3_bind_text(stmt_, Index(number), text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row to read.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    owner_.Fail("step");
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::string Text(int column) const {
    // The length is asked for after the text, because fetching the text may convert the value and
    // change its size. A NULL column gives an empty string; IsNull tells the two apart.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  // Steps to the end and resets; the number of rows the statement changed.
  int Run() {
    while (Step()) {
    }
    // Read before another statement runs, since the count belongs to the connection's latest
    // INSERT, UPDATE or DELETE and not to this statement.
    const int changed = sqlite3_changes(owner_.db_);
    Reset();
    return changed;
  }
  void Reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter left
    // unbound next time is then NULL, not a value from an earlier call.
    sqlite3_clear_bindings(stmt_);
  }

 private:
  int Index(int number) {
    const int index = sqlite3_bind_parameter_index(stmt_, ("$" + std::to_string(number)).c_str());
    if (index == 0) owner_.Fail("no parameter $" + std::to_string(number));
    return index;
  }
  void Check(int rc) {
    if (rc != SQLITE_OK) owner_.Fail("bind");
  }
  SqliteStorage& owner_;
  sqlite3_stmt* stmt_ = nullptr;
};

namespace {

// Resets a statement however the scope is left.
struct ResetOnExit {
  std::function<void()> Reset;
  ~ResetOnExit() { Reset(); }
};

std::unique_ptr<Storage> OpenSqlite(const std::string& url) {
  const std::string path = url.substr(url.find(':') + 1);
  if (path.empty()) throw StorageError("--db sqlite:PATH needs a file path");
  return std::make_unique<SqliteStorage>(path);
}

const bool registered = RegisterStorageScheme("sqlite", &OpenSqlite);

}  // namespace

SqliteStorage::SqliteStorage(const std::filesystem::path& file) : file_(file) {
  (void)registered;
  const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still hand back a handle, which holds the message and has to be closed.
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw StorageError(file_.string() + ": " + message);
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    // Turning a new file to WAL takes a lock the busy timeout does not wait for: when another
    // instance opens the same new file at the same moment, try again for up to 5 s.
    for (int attempt = 0;; ++attempt) {
      const int wal = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      if (wal == SQLITE_OK) break;
      // Attempts 0 to 499 each sleep 10 ms, 5 s in all; attempt 500 gives up.
      if (wal != SQLITE_BUSY || attempt == 500) Fail("\"PRAGMA journal_mode=WAL\"");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    // Preparing a statement needs its tables to exist, so the schema comes first.
    Migrate();
    next_id_ = std::make_unique<Statement>(*this, Sql::kNextAccountId);
    insert_account_ = std::make_unique<Statement>(*this, Sql::kInsertAccount);
    find_secret_ = std::make_unique<Statement>(*this, Sql::kFindSecretHash);
    set_name_ = std::make_unique<Statement>(*this, Sql::kSetName);
    set_score_ = std::make_unique<Statement>(*this, Sql::kSetHighScore);
    top_scores_ = std::make_unique<Statement>(*this, Sql::kTopScores);
    batch_stored_ = std::make_unique<Statement>(*this, Sql::kAnalyticsBatchStored);
    insert_event_ = std::make_unique<Statement>(*this, Sql::kInsertAnalyticsEvent);
    analytics_events_ = std::make_unique<Statement>(*this, Sql::kAnalyticsEvents);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the cleanup is repeated here.
    // Statements go before the connection, as sqlite3_close refuses while one is unfinalized.
    next_id_.reset();
    insert_account_.reset();
    find_secret_.reset();
    set_name_.reset();
    set_score_.reset();
    top_scores_.reset();
    batch_stored_.reset();
    insert_event_.reset();
    analytics_events_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteStorage::~SqliteStorage() {
  // Left to themselves, the member pointers would be destroyed after this body, too late for
  // sqlite3_close.
  next_id_.reset();
  insert_account_.reset();
  find_secret_.reset();
  set_name_.reset();
  set_score_.reset();
  top_scores_.reset();
  batch_stored_.reset();
  insert_event_.reset();
  analytics_events_.reset();
  sqlite3_close(db_);
}

void SqliteStorage::Fail(const std::string& what) const {
  throw StorageError(file_.string() + ": " + what + ": " + sqlite3_errmsg(db_));
}

void SqliteStorage::Exec(std::string_view sql) {
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail("\"" + text + "\"");
}

// Runs the migrations above the stored version in one transaction together with the version
// number, so a failure rolls back both. At version 2 with migrations 1, 2 and 3, only 3 runs. The
// list must be in ascending order, because its last entry is taken as the newest.
void SqliteStorage::Migrate() {
  // BEGIN IMMEDIATE takes the write lock first, so two processes opening one new file do not both
  // run a migration.
  Exec("BEGIN IMMEDIATE");
  try {
    Exec(Sql::kCreateVersionTable);
    {
      Statement read(*this, Sql::kReadVersion);
      // No row and a NULL both count as version 0. The enclosing braces finalize this reader
      // before the schema changes.
      schema_version_ = read.Step() && !read.IsNull(0) ? static_cast<int>(read.Int(0)) : 0;
      read.Reset();
    }
    const auto migrations = Migrations();
    const int latest = migrations.empty() ? 0 : migrations.back().Number;
    if (schema_version_ > latest)
      throw StorageError(file_.string() + ": the database is at schema version " + std::to_string(schema_version_) +
                         ", newer than this server knows (" + std::to_string(latest) + ")");
    for (const Migration& m : migrations) {
      if (m.Number <= schema_version_) continue;
      for (std::string_view statement : SplitStatements(m.Sql)) Exec(statement);
      Statement write(*this, Sql::kWriteVersion);
      write.Bind(1, m.Number).Run();
      schema_version_ = m.Number;
    }
    Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

int64_t SqliteStorage::CreateAccount(const SecretHash& secret_hash) {
  std::lock_guard lock(mutex_);
  Exec("BEGIN IMMEDIATE");
  try {
    if (!next_id_->Step()) Fail("the account counter has no row");
    // The id has to be read before Run, which steps past the row and resets the statement.
    const int64_t id = next_id_->Int(0);
    next_id_->Run();
    insert_account_->Bind(1, id).Bind(2, SecretHashToHex(secret_hash)).Bind(3, "Player_" + std::to_string(id)).Run();
    Exec("COMMIT");
    return id;
  } catch (...) {
    // The statements are kept for later calls, so a failure must not leave them half-stepped or
    // with old bindings.
    next_id_->Reset();
    insert_account_->Reset();
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::optional<SecretHash> SqliteStorage::FindSecretHash(int64_t id) {
  std::lock_guard lock(mutex_);
  // Declared after the lock, so the statement is reset before the mutex is released, also on the
  // early return and on exceptions.
  ResetOnExit reset{[&] { find_secret_->Reset(); }};
  find_secret_->Bind(1, id);
  if (!find_secret_->Step()) return std::nullopt;
  const auto hash = SecretHashFromHex(find_secret_->Text(0));
  if (!hash) throw StorageError(file_.string() + ": account " + std::to_string(id) + " holds a malformed secret hash");
  return hash;
}

bool SqliteStorage::SetName(int64_t id, std::string_view name) {
  std::lock_guard lock(mutex_);
  ResetOnExit reset{[&] { set_name_->Reset(); }};
  const bool changed = set_name_->Bind(1, id).Bind(2, name).Run() > 0;
  // Moves only when a row changed, and after the write has been committed.
  if (changed) generation_.fetch_add(1, std::memory_order_acq_rel);
  return changed;
}

bool SqliteStorage::SetHighScore(int64_t id, int32_t score, int64_t reached_at_micros) {
  std::lock_guard lock(mutex_);
  ResetOnExit reset{[&] { set_score_->Reset(); }};
  const bool changed = set_score_->Bind(1, id).Bind(2, score).Bind(3, reached_at_micros).Run() > 0;
  if (changed) generation_.fetch_add(1, std::memory_order_acq_rel);
  return changed;
}

std::vector<ScoreRow> SqliteStorage::TopScores(int limit) {
  std::lock_guard lock(mutex_);
  ResetOnExit reset{[&] { top_scores_->Reset(); }};
  std::vector<ScoreRow> rows;
  // SQLite reads a negative LIMIT as no limit, so a negative argument is turned into 0.
  top_scores_->Bind(1, limit < 0 ? 0 : limit);
  while (top_scores_->Step())
    rows.push_back({.Id = top_scores_->Int(0), .Name = top_scores_->Text(1), .Score = static_cast<int32_t>(top_scores_->Int(2))});
  return rows;
}

// Stores a batch at most once: the look-up and the inserts share one write transaction, so two
// deliveries of the same events cannot both find the batch absent. Returns false, with nothing
// written, when it was already there.
bool SqliteStorage::StoreAnalyticsBatch(std::string_view batch_id, const std::vector<AnalyticsEventRow>& events, int64_t received_at_micros) {
  std::lock_guard lock(mutex_);
  Exec("BEGIN IMMEDIATE");
  try {
    batch_stored_->Bind(1, batch_id);
    const bool stored = batch_stored_->Step();
    batch_stored_->Reset();
    if (!stored)
      for (std::size_t i = 0; i < events.size(); ++i) {
        const AnalyticsEventRow& e = events[i];
        // Parameter 2 is the event's position in the batch, from 0: three events get 0, 1 and 2.
        insert_event_->Bind(1, batch_id).Bind(2, static_cast<int64_t>(i)).Bind(3, received_at_micros).Bind(4, e.Time).Bind(5, e.Name).Bind(6, e.Params).Run();
      }
    Exec("COMMIT");
    return !stored;
  } catch (...) {
    batch_stored_->Reset();
    insert_event_->Reset();
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<AnalyticsEventRow> SqliteStorage::AnalyticsEvents(int limit) {
  std::lock_guard lock(mutex_);
  ResetOnExit reset{[&] { analytics_events_->Reset(); }};
  std::vector<AnalyticsEventRow> rows;
  // Clamped as in TopScores.
  analytics_events_->Bind(1, limit < 0 ? 0 : limit);
  while (analytics_events_->Step())
    rows.push_back({.BatchId = analytics_events_->Text(0),
                    .Seq = static_cast<int32_t>(analytics_events_->Int(1)),
                    .Time = analytics_events_->Text(2),
                    .Name = analytics_events_->Text(3),
                    .Params = analytics_events_->Text(4)});
  return rows;
}

}  // namespace Brannoc::Server
