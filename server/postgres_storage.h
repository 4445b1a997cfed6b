// PostgresStorage: the storage in a PostgreSQL database, for several server instances that share
// one database ("--db postgresql://USER@HOST/DB" or any other libpq connection URI).
//
//   auto db = std::make_unique<PostgresStorage>("postgresql://brannoc@/brannoc?host=/run/postgresql");
//
// Requests take a connection from a small pool (opened as they are needed, up to Connections);
// a connection that breaks is opened again by the next request that takes it. No statement is
// retried: a request that meets a broken connection fails with StorageError.
//
// Keeping the high-score cache of every instance current: each SetName and SetHighScore that
// changes a row sends a notification on the channel "brannoc_table" in the same statement, so it
// is sent exactly when the change commits. A listener thread with a connection of its own LISTENs
// on that channel and moves TableGeneration on for every notification (its own instance's too).
// While the listener has no connection, it cannot hear other instances, so it moves the generation
// on every 250 ms: the caches then serve a table at most that old instead of a stale one forever.
// On reconnecting it moves it on once more for what it may have missed.
//
// Each write returns after PostgreSQL has committed it (synchronous_commit as the database is
// configured; its default, on, makes the commit durable before the answer).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/storage.h"

namespace Brannoc::Server {

struct PostgresOptions {
  int Connections = 8;  // the most connections requests use at once (the listener has one more)
};

class PostgresStorage final : public Storage {
 public:
  // Connects, runs the migrations the database lacks (under an advisory lock, so that instances
  // starting together migrate once) and starts the listener. Throws StorageError with libpq's
  // message, which never holds the password.
  explicit PostgresStorage(const std::string& url, PostgresOptions options = {});
  ~PostgresStorage() override;
  PostgresStorage(const PostgresStorage&) = delete;
  PostgresStorage& operator=(const PostgresStorage&) = delete;

  int64_t CreateAccount(const SecretHash& secret_hash) override;
  std::optional<SecretHash> FindSecretHash(int64_t id) override;
  bool SetName(int64_t id, std::string_view name) override;
  bool SetHighScore(int64_t id, int32_t score, int64_t reached_at_micros) override;
  std::vector<ScoreRow> TopScores(int limit) override;
  bool StoreAnalyticsBatch(std::string_view batch_id, const std::vector<AnalyticsEventRow>& events, int64_t received_at_micros) override;
  std::vector<AnalyticsEventRow> AnalyticsEvents(int limit) override;
  uint64_t TableGeneration() override { return generation_.load(std::memory_order_acquire); }
  int SchemaVersion() override { return schema_version_; }

  class Connection;

 private:
  class Lease;

  Lease Take();
  void Give(std::unique_ptr<Connection> connection);
  void Migrate(Connection& connection);
  void Listen();

  std::string url_;
  PostgresOptions options_;
  std::mutex pool_mutex_;
  std::condition_variable pool_free_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;  // connections that exist, idle or taken
  std::atomic<uint64_t> generation_{1};
  std::atomic<bool> stopping_{false};
  std::mutex stop_mutex_;
  std::condition_variable stopped_;  // wakes the listener's pauses for the destructor
  std::thread listener_;
  int schema_version_ = 0;
};

}  // namespace Brannoc::Server
