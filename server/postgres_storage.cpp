/*
 * Stores accounts, scores and analytics events in PostgreSQL through libpq. A request borrows a
 * connection from the pool, runs prepared statements on it with text parameters, and hands it back
 * when the scope ends. Failures surface as StorageError, and a multi-statement write is rolled
 * back before the exception leaves. The constructor migrates and prepares the first connection
 * before it starts the listener thread, which keeps a separate connection. Requests and listener
 * meet only in the atomic generation counter; the pool has its own mutex, and a second one serves
 * stopping.
 */
#include "server/postgres_storage.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <string_view>

#include "server/migrations.h"

namespace Brannoc::Server {
namespace {

constexpr const char* kChannel = "brannoc_table";
// The advisory lock that instances starting together on one database take around migrating.
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(7165064480396718435)";
// Must carry the same key as kMigrationLock, since PostgreSQL releases an advisory lock only by
// its key or at the end of the session.
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(7165064480396718435)";
// How often the listener moves the generation on while it has no connection, and how long it
// waits between attempts to get one.
constexpr auto kBlindInterval = std::chrono::milliseconds(250);

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A write that changes a row also notifies every instance, in the same statement: the
// notification goes out when (and only when) the change commits.
std::string NotifyingUpdate(std::string_view update) {
  return "WITH changed AS (" + std::string(update) + " RETURNING 1) SELECT pg_notify('" + kChannel + "', '') FROM changed";
}

// libpq ends its messages with a newline, which would break a one-line log entry. A null message
// becomes an empty string.
std::string Trimmed(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::unique_ptr<Storage> OpenPostgres(const std::string& url) { return std::make_unique<PostgresStorage>(url); }

// Runs during static initialisation, so both spellings of the URI scheme are registered without a
// call from elsewhere. The second is tried only when the first registration returns true.
const bool registered = RegisterStorageScheme("postgresql", &OpenPostgres) && RegisterStorageScheme("postgres", &OpenPostgres);

}  // namespace

// One libpq connection with the server's statements prepared on it.
class PostgresStorage::Connection {
 public:
  explicit Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      // The message is copied before PQfinish frees the connection that owns it. The closing is
      // done by hand because a destructor does not run for an object whose constructor throws.
      const std::string message = Trimmed(PQerrorMessage(conn_));
      PQfinish(conn_);
      conn_ = nullptr;
      throw StorageError("postgresql: cannot connect: " + message);
    }
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Prepared statements belong to one database session, so each new pool connection needs them all
  // again. No parameter types are given; the server infers them from the statement.
  void Prepare(const char* name, std::string_view sql) {
    Check(Result(PQprepare(conn_, name, std::string(sql).c_str(), 0, nullptr)), PGRES_COMMAND_OK, name);
  }

  // Runs one statement without parameters; returns its result, or throws.
  Result Exec(const char* sql) { return CheckAny(Result(PQexec(conn_, sql)), sql); }

  // Runs a statement with text parameters (nullptr for none at that place).
  Result Params(std::string_view sql, std::initializer_list<const char*> params) {
    const std::vector<const char*> values(params);
    Result r(PQexecParams(conn_, std::string(sql).c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    return CheckAny(std::move(r), "statement");
  }

  // Runs a prepared statement with text parameters.
  Result Run(const char* name, std::initializer_list<const char*> params) {
    const std::vector<const char*> values(params);
    Result r(PQexecPrepared(conn_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
    return CheckAny(std::move(r), name);
  }

  // Ends a transaction that failed, when the connection still works.
  void Rollback() {
    // The result is dropped unchecked so that a failing ROLLBACK cannot replace the exception
    // being handled. On a broken connection nothing is sent, because the server ends the
    // transaction with the session.
    if (!Broken()) Result(PQexec(conn_, "ROLLBACK"));
  }

  bool Broken() const { return PQstatus(conn_) != CONNECTION_OK; }
  PGconn* Raw() { return conn_; }

 private:
  // Accepts statements with and without rows. Any other status, or no result at all, goes on to
  // Check, which then cannot match and throws.
  Result CheckAny(Result r, const char* what) {
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return r;
    return Check(std::move(r), PGRES_COMMAND_OK, what);
  }
  Result Check(Result r, ExecStatusType expected, const char* what) {
    if (r && PQresultStatus(r.get()) == expected) return r;
    // Without a result object the error text is held by the connection instead. The text is copied
    // before the throw, whose unwinding clears the result.
    const std::string message = Trimmed(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    throw StorageError(std::string("postgresql: ") + what + ": " + (message.empty() ? "no answer" : message));
  }

  PGconn* conn_;
};

// A connection taken from the pool for one request; given back (or, when it broke, closed) at the
// end of the scope.
class PostgresStorage::Lease {
 public:
  Lease(PostgresStorage& owner, std::unique_ptr<Connection> connection) : owner_(owner), connection_(std::move(connection)) {}
  ~Lease() {
    if (connection_) owner_.Give(std::move(connection_));
  }
  // The moved-from lease is left with a null connection, so its destructor gives nothing back and
  // the connection returns to the pool once.
  Lease(Lease&& other) noexcept : owner_(other.owner_), connection_(std::move(other.connection_)) {}
  Lease& operator=(Lease&&) = delete;
  Connection* operator->() { return connection_.get(); }

 private:
  PostgresStorage& owner_;
  std::unique_ptr<Connection> connection_;
};

namespace {

void PrepareStatements(PostgresStorage::Connection& c) {
  c.Prepare("next_id", Sql::kNextAccountId);
  c.Prepare("insert_account", Sql::kInsertAccount);
  c.Prepare("find_secret", Sql::kFindSecretHash);
  c.Prepare("set_name", NotifyingUpdate(Sql::kSetName));
  c.Prepare("set_score", NotifyingUpdate(Sql::kSetHighScore));
  c.Prepare("top_scores", Sql::kTopScores);
  c.Prepare("batch_stored", Sql::kAnalyticsBatchStored);
  c.Prepare("insert_event", Sql::kInsertAnalyticsEvent);
  c.Prepare("analytics_events", Sql::kAnalyticsEvents);
}

}  // namespace

PostgresStorage::PostgresStorage(const std::string& url, PostgresOptions options) : url_(url), options_(options) {
  (void)registered;
  // With a limit below 1, Take could wait forever once the first connection is gone.
  if (options_.Connections < 1) options_.Connections = 1;
  auto first = std::make_unique<Connection>(url_);
  Migrate(*first);
  PrepareStatements(*first);
  idle_.push_back(std::move(first));
  open_ = 1;
  // The thread starts last: if connecting, migrating or preparing throws, no running thread is
  // left behind to terminate the process when its std::thread is destroyed.
  listener_ = std::thread([this] { Listen(); });
}

PostgresStorage::~PostgresStorage() {
  {
    // Setting the flag under the mutex closes the gap between the listener's check of the flag and
    // its going to sleep, where a notification would be lost.
    std::lock_guard lock(stop_mutex_);
    stopping_.store(true);
  }
  stopped_.notify_all();
  if (listener_.joinable()) listener_.join();
}

// Prefers the connection returned last, opens a new one while below the limit, and otherwise waits
// without a time limit. With a limit of 8 and none idle, open_ = 7 becomes 8 and connects, while
// open_ = 8 waits for Give.
PostgresStorage::Lease PostgresStorage::Take() {
  std::unique_lock lock(pool_mutex_);
  pool_free_.wait(lock, [&] { return !idle_.empty() || open_ < options_.Connections; });
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
  }
  // The place is counted before the lock is released, so connecting, which can be slow, blocks no
  // other request and still cannot exceed the limit.
  ++open_;
  lock.unlock();
  try {
    auto connection = std::make_unique<Connection>(url_);
    PrepareStatements(*connection);
    return Lease(*this, std::move(connection));
  } catch (...) {
    // The reserved place is returned and one waiter woken; otherwise failed attempts would use up
    // the limit for good.
    lock.lock();
    --open_;
    pool_free_.notify_one();
    throw;
  }
}

void PostgresStorage::Give(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(pool_mutex_);
  if (connection->Broken()) {
    // Closed here; the next request that needs one opens a fresh connection.
    connection.reset();
    --open_;
  } else {
    idle_.push_back(std::move(connection));
  }
  // One waiter can go on in either case: it finds an idle connection or a free place to open one.
  pool_free_.notify_one();
}

// The lock is held by the session, not by a transaction, so it lasts across the COMMIT of each
// migration and has to be released explicitly on both ways out.
void PostgresStorage::Migrate(Connection& c) {
  c.Exec(kMigrationLock);
  try {
    c.Exec(std::string(Sql::kCreateVersionTable).c_str());
    {
      Result version = c.Exec(std::string(Sql::kReadVersion).c_str());
      // MAX over an empty table still returns one row, holding NULL, so the null test is what
      // recognises a new database.
      schema_version_ = PQntuples(version.get()) > 0 && !PQgetisnull(version.get(), 0, 0) ? std::atoi(PQgetvalue(version.get(), 0, 0)) : 0;
    }
    const auto migrations = Migrations();
    const int latest = migrations.empty() ? 0 : migrations.back().Number;
    if (schema_version_ > latest)
      throw StorageError("postgresql: the database is at schema version " + std::to_string(schema_version_) +
                         ", newer than this server knows (" + std::to_string(latest) + ")");
    // With version 1 stored and 3 the latest, migration 1 is skipped and 2 and 3 are applied. If 3
    // fails, 2 stays committed and the next start resumes at 3.
    for (const Migration& m : migrations) {
      if (m.Number <= schema_version_) continue;
      c.Exec("BEGIN");
      try {
        for (std::string_view statement : SplitStatements(m.Sql)) c.Exec(std::string(statement).c_str());
        const std::string number = std::to_string(m.Number);
        c.Params(Sql::kWriteVersion, {number.c_str()});
        c.Exec("COMMIT");
      } catch (...) {
        c.Rollback();
        throw;
      }
      schema_version_ = m.Number;
    }
  } catch (...) {
    // Uses PQexec directly so that a failed unlock does not hide the original error. A broken
    // session has already lost its lock, or loses it when the server notices.
    if (!c.Broken()) Result(PQexec(c.Raw(), kMigrationUnlock));
    throw;
  }
  c.Exec(kMigrationUnlock);
}

// The counter update and the insert share a transaction, so a failed insert also takes the number
// back. The updated counter row stays locked until the end, making concurrent creators wait for
// each other. A counter at 41 gives id 42 and the name "Player_42".
int64_t PostgresStorage::CreateAccount(const SecretHash& secret_hash) {
  Lease c = Take();
  c->Exec("BEGIN");
  try {
    Result next = c->Run("next_id", {});
    if (PQntuples(next.get()) != 1) throw StorageError("postgresql: the account counter has no row");
    const std::string id = PQgetvalue(next.get(), 0, 0);
    const std::string hash = SecretHashToHex(secret_hash);
    const std::string name = "Player_" + id;
    c->Run("insert_account", {id.c_str(), hash.c_str(), name.c_str()});
    c->Exec("COMMIT");
    return std::stoll(id);
  } catch (...) {
    c->Rollback();
    throw;
  }
}

std::optional<SecretHash> PostgresStorage::FindSecretHash(int64_t id) {
  const std::string key = std::to_string(id);
  Lease c = Take();
  Result r = c->Run("find_secret", {key.c_str()});
  if (PQntuples(r.get()) == 0) return std::nullopt;
  const auto hash = SecretHashFromHex(PQgetvalue(r.get(), 0, 0));
  // An unknown account is an ordinary empty answer, but a stored hash that cannot be read is an
  // error, so callers can tell the two apart.
  if (!hash) throw StorageError("postgresql: account " + key + " holds a malformed secret hash");
  return hash;
}

bool PostgresStorage::SetName(int64_t id, std::string_view name) {
  const std::string key = std::to_string(id);
  const std::string text(name);
  Lease c = Take();
  const bool changed = PQntuples(c->Run("set_name", {key.c_str(), text.c_str()}).get()) > 0;
  // The statement has committed by now, so this instance's generation moves at once rather than
  // when its own notification arrives. That notification moves it again, which costs at most one
  // more refresh.
  if (changed) generation_.fetch_add(1, std::memory_order_acq_rel);
  return changed;
}

// False means either an unknown account or a score not above the stored one. With 80 stored,
// another 80 changes nothing and keeps the earlier time, while 81 is written.
bool PostgresStorage::SetHighScore(int64_t id, int32_t score, int64_t reached_at_micros) {
  const std::string key = std::to_string(id), value = std::to_string(score), at = std::to_string(reached_at_micros);
  Lease c = Take();
  const bool changed = PQntuples(c->Run("set_score", {key.c_str(), value.c_str(), at.c_str()}).get()) > 0;
  if (changed) generation_.fetch_add(1, std::memory_order_acq_rel);
  return changed;
}

std::vector<ScoreRow> PostgresStorage::TopScores(int limit) {
  // PostgreSQL rejects a negative LIMIT, so -5 is sent as 0 and gives an empty list.
  const std::string count = std::to_string(limit < 0 ? 0 : limit);
  Lease c = Take();
  Result r = c->Run("top_scores", {count.c_str()});
  std::vector<ScoreRow> rows;
  const int n = PQntuples(r.get());
  rows.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    rows.push_back({.Id = std::stoll(PQgetvalue(r.get(), i, 0)),
                    .Name = std::string(PQgetvalue(r.get(), i, 1), static_cast<std::size_t>(PQgetlength(r.get(), i, 1))),
                    .Score = static_cast<int32_t>(std::stol(PQgetvalue(r.get(), i, 2)))});
  return rows;
}

bool PostgresStorage::StoreAnalyticsBatch(std::string_view batch_id, const std::vector<AnalyticsEventRow>& events, int64_t received_at_micros) {
  const std::string id(batch_id), at = std::to_string(received_at_micros);
  Lease c = Take();
  c->Exec("BEGIN");
  try {
    // One row is enough to recognise a batch, since its events commit together or not at all.
    const bool stored = PQntuples(c->Run("batch_stored", {id.c_str()}).get()) > 0;
    if (!stored)
      for (std::size_t i = 0; i < events.size(); ++i) {
        // The sequence number is the position in the vector; the Seq and BatchId fields of the
        // given rows are not read.
        const std::string seq = std::to_string(i);
        c->Run("insert_event", {id.c_str(), seq.c_str(), at.c_str(), events[i].Time.c_str(), events[i].Name.c_str(), events[i].Params.c_str()});
      }
    c->Exec("COMMIT");
    return !stored;
  } catch (...) {
    c->Rollback();
    throw;
  }
}

std::vector<AnalyticsEventRow> PostgresStorage::AnalyticsEvents(int limit) {
  const std::string count = std::to_string(limit < 0 ? 0 : limit);
  Lease c = Take();
  Result r = c->Run("analytics_events", {count.c_str()});
  auto text = [&](int row, int column) {
    return std::string(PQgetvalue(r.get(), row, column), static_cast<std::size_t>(PQgetlength(r.get(), row, column)));
  };
  std::vector<AnalyticsEventRow> rows;
  for (int i = 0; i < PQntuples(r.get()); ++i)
    rows.push_back({.BatchId = text(i, 0), .Seq = static_cast<int32_t>(std::stol(text(i, 1))), .Time = text(i, 2), .Name = text(i, 3), .Params = text(i, 4)});
  return rows;
}

void PostgresStorage::Listen() {
  const auto bump = [this] { generation_.fetch_add(1, std::memory_order_acq_rel); };
  const auto pause = [this] {
    std::unique_lock lock(stop_mutex_);
    stopped_.wait_for(lock, kBlindInterval, [this] { return stopping_.load(); });
  };
  while (!stopping_.load()) {
    PGconn* conn = PQconnectdb(url_.c_str());
    // LISTEN is sent only on a working connection; a failed connect leaves the result null and
    // takes the same retry path as a failed LISTEN.
    Result listening(conn && PQstatus(conn) == CONNECTION_OK ? PQexec(conn, (std::string("LISTEN ") + kChannel).c_str()) : nullptr);
    if (!listening || PQresultStatus(listening.get()) != PGRES_COMMAND_OK) {
      PQfinish(conn);
      bump();
      pause();
      continue;
    }
    // Whatever changed before LISTEN took effect was not heard.
    bump();
    while (!stopping_.load()) {
      pollfd fd{.fd = PQsocket(conn), .events = POLLIN, .revents = 0};
      // A short wait, so that the destructor's stop is seen soon.
      const int ready = ::poll(&fd, 1, 100);
      // A signal that interrupts poll is no connection failure, so the loop carries on; other
      // errors lead to a reconnect.
      if (ready < 0 && errno != EINTR) break;
      if (ready > 0 && PQconsumeInput(conn) == 0) break;
      // Takes out everything queued, because libpq may have buffered several notifications from
      // one read and poll would not report those again.
      while (PGnotify* note = PQnotifies(conn)) {
        bump();
        PQfreemem(note);
      }
      if (PQstatus(conn) != CONNECTION_OK) break;
    }
    PQfinish(conn);
    // A lost connection moves the generation at once, then waits before reconnecting; when
    // stopping, both are skipped so that the join is not delayed.
    if (!stopping_.load()) {
      bump();
      pause();
    }
  }
}

}  // namespace Brannoc::Server
