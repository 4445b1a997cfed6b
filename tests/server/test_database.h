// The database a server test runs on: a SQLite file in the test's folder, or a schema of its own
// in the throw-away PostgreSQL cluster (tests/server/storage/postgres_cluster.sh), dropped at the
// end of the test, so tests running side by side never see one another's rows. CTest gives the
// tests BRANNOC_TEST_POSTGRES, the file in which the cluster's URL was written. The server tests
// run twice, the second time (as "postgresql.<test>") with BRANNOC_TEST_PASS=postgresql: a
// TestDatabase made with Backend::OF_THE_PASS follows that.
//
//   TestDatabase database(folder);   // or TestDatabase(folder, Backend::POSTGRES)
//   if (!database.Unavailable().empty()) GTEST_SKIP() << database.Unavailable();
//   std::unique_ptr<Storage> storage = database.Open();   // or pass database.Url() as --db
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "server/storage.h"

namespace Brannoc::Server::Testing {

// The test cluster's URL; empty when BRANNOC_TEST_POSTGRES is not set. "unavailable: why" when
// the cluster could not be had because PostgreSQL is not installed.
inline std::string PostgresClusterUrl() {
  const char* file = std::getenv("BRANNOC_TEST_POSTGRES");
  if (!file || !*file) return {};
  std::ifstream in(file);
  std::string url;
  std::getline(in, url);
  return url;
}

// Runs one statement on a PostgreSQL URL; the error text, or empty when it worked. With text, the
// first column of the first row goes there.
inline std::string RunOnPostgres(const std::string& url, const std::string& sql, std::string* text = nullptr) {
  PGconn* conn = PQconnectdb(url.c_str());
  // Notices ("drop cascades to ...") are not the test's output.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  std::string error;
  if (PQstatus(conn) != CONNECTION_OK) {
    error = PQerrorMessage(conn);
  } else {
    PGresult* r = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) error = PQresultErrorMessage(r);
    if (text && status == PGRES_TUPLES_OK && PQntuples(r) > 0) *text = PQgetvalue(r, 0, 0);
    PQclear(r);
  }
  PQfinish(conn);
  return error;
}

enum class Backend { OF_THE_PASS, SQLITE, POSTGRES };

inline void PrintTo(Backend backend, std::ostream* out) {
  *out << (backend == Backend::SQLITE ? "SQLite" : backend == Backend::POSTGRES ? "PostgreSQL" : "the pass's");
}

inline bool PostgresPass() {
  const char* pass = std::getenv("BRANNOC_TEST_PASS");
  return pass && std::string(pass) == "postgresql";
}

// In the PostgreSQL pass on a machine without PostgreSQL, every test of the program is skipped
// with the reason, before any fixture is made.
class PostgresPassEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!PostgresPass()) return;
    const std::string url = PostgresClusterUrl();
    if (url.rfind("unavailable:", 0) == 0) GTEST_SKIP() << "PostgreSQL tests skipped: " << url;
  }
};
inline const bool kPostgresPassEnvironment = (::testing::AddGlobalTestEnvironment(new PostgresPassEnvironment), true);

class TestDatabase {
 public:
  explicit TestDatabase(const std::filesystem::path& folder, Backend backend = Backend::OF_THE_PASS) {
    if (backend == Backend::SQLITE || (backend == Backend::OF_THE_PASS && !PostgresPass())) {
      url_ = "sqlite:" + (folder / "server.db").string();
      return;
    }
    const std::string cluster = PostgresClusterUrl();
    if (cluster.empty()) {
      // Not a reason to skip: PostgreSQL is there, the test was only started without its cluster.
      ADD_FAILURE() << "no PostgreSQL test cluster: BRANNOC_TEST_POSTGRES is unset or names an empty file "
                       "(CTest's fixture postgres_cluster_start writes it)";
      unavailable_ = "no PostgreSQL test cluster";
      return;
    }
    if (cluster.rfind("unavailable:", 0) == 0) {
      unavailable_ = "PostgreSQL tests skipped: " + cluster;
      return;
    }
    std::random_device random;
    schema_ = "test_" + std::to_string(random()) + "_" + std::to_string(random());
    cluster_ = cluster;
    if (const std::string error = RunOnPostgres(cluster_, "CREATE SCHEMA " + schema_); !error.empty()) {
      ADD_FAILURE() << "cannot make a schema in the test cluster: " << error;
      schema_.clear();
    }
    // The schema comes first in the search path, so the migrations make their tables in it.
    // Its connections carry the schema's name as application_name, so a test can find them.
    url_ = cluster_ + (cluster_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_ +
           "&application_name=" + schema_;
  }
  ~TestDatabase() {
    if (!schema_.empty()) RunOnPostgres(cluster_, "DROP SCHEMA " + schema_ + " CASCADE");
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // Why this test cannot run here (PostgreSQL pass without PostgreSQL); empty when it can.
  const std::string& Unavailable() const { return unavailable_; }
  bool IsPostgres() const { return !cluster_.empty(); }
  // The schema (and application_name) of a PostgreSQL database; empty for SQLite.
  const std::string& Schema() const { return schema_; }
  // The URL of the whole cluster (for PostgreSQL), to act on the database from outside.
  const std::string& ClusterUrl() const { return cluster_; }
  // The --db URL of this database.
  const std::string& Url() const { return url_; }
  // A new Storage on this database (each call another instance of the back end).
  std::unique_ptr<Brannoc::Server::Storage> Open() const { return Brannoc::Server::OpenStorage(url_); }
  // The first column of the first row a query gives on this PostgreSQL database (empty when none).
  std::string QueryText(const std::string& sql) const {
    std::string text;
    if (const std::string error = RunOnPostgres(url_, sql, &text); !error.empty()) ADD_FAILURE() << error;
    return text;
  }
  // Runs one SQL statement on it directly; the error text, or empty.
  std::string Run(const std::string& sql) const {
    if (IsPostgres()) return RunOnPostgres(url_, sql);
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(url_.substr(7).c_str(), &db) != SQLITE_OK) {
      error = sqlite3_errmsg(db);
    } else if (char* message = nullptr; sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = message ? message : "failed";
      sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
  }

 private:
  std::string url_, cluster_, schema_, unavailable_;
};

}  // namespace Brannoc::Server::Testing
