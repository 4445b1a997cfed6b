// SqliteStorage: the storage in one SQLite file, for a server that runs alone ("--db sqlite:PATH").
//
// The file is in write-ahead-log mode with synchronous=NORMAL: a committed write is in the log
// before the call returns, so it survives the server process being killed at any moment (only a
// power cut or a crash of the machine itself may lose the last writes). One connection serves all
// threads in turn; each write is one short transaction.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

#include "server/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Brannoc::Server {

class SqliteStorage final : public Storage {
 public:
  // Opens or creates the database file and runs the migrations it lacks. Throws StorageError
  // naming the file and SQLite's message.
  explicit SqliteStorage(const std::filesystem::path& file);
  ~SqliteStorage() override;
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  int64_t CreateAccount(const SecretHash& secret_hash) override;
  std::optional<SecretHash> FindSecretHash(int64_t id) override;
  bool SetName(int64_t id, std::string_view name) override;
  bool SetHighScore(int64_t id, int32_t score, int64_t reached_at_micros) override;
  std::vector<ScoreRow> TopScores(int limit) override;
  bool StoreAnalyticsBatch(std::string_view batch_id, const std::vector<AnalyticsEventRow>& events, int64_t received_at_micros) override;
  std::vector<AnalyticsEventRow> AnalyticsEvents(int limit) override;
  uint64_t TableGeneration() override { return generation_.load(std::memory_order_acquire); }
  int SchemaVersion() override { return schema_version_; }

 private:
  class Statement;

  void Migrate();
  void Exec(std::string_view sql);
  [[noreturn]] void Fail(const std::string& what) const;

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::unique_ptr<Statement> next_id_, insert_account_, find_secret_, set_name_, set_score_, top_scores_, batch_stored_, insert_event_, analytics_events_;
  std::atomic<uint64_t> generation_{1};
  int schema_version_ = 0;
};

}  // namespace Brannoc::Server
