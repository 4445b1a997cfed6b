// Storage: where the server keeps accounts, names and best scores.
//
//   std::unique_ptr<Storage> db = OpenStorage("sqlite:/var/lib/brannoc/server.db");  // migrates
//   int64_t id = db->CreateAccount(hash);            // hash: SecretHash of the new account's secret
//   db->SetHighScore(id, 1200, NowMicros());          // keeps the best of the old and the new
//   std::vector<ScoreRow> top = db->TopScores(100);  // best first, ties by who got there first
//
// Two back ends run the same schema (migrations.h): SQLite for a single server, PostgreSQL for
// several server instances sharing one database. A back end registers its URL scheme with
// RegisterStorageScheme; OpenStorage picks it by the part of the --db URL before the first ':'.
//
// Every method may be called from several threads at once. A failure of the database itself (it
// cannot be opened, a disk error, a lost connection) throws StorageError; the request that met it
// answers with a server error and changes nothing the caller can see. A method that returns has
// made its write durable: it survives the server process being killed at any later moment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Brannoc::Server {

// The database failed (not bad input: callers check input before they store it).
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The keyed hash of an account's secret (32 bytes, HMAC-SHA256; see account_secret.h). The
// storage keeps only this, never the secret.
using SecretHash = std::array<uint8_t, 32>;

// The hash as 64 lower-case hexadecimal digits, the form both schemas store.
std::string SecretHashToHex(const SecretHash& hash);
// The hash from that form; no value for any other text.
std::optional<SecretHash> SecretHashFromHex(std::string_view hex);

// One row of the high-score table.
struct ScoreRow {
  int64_t Id = 0;
  std::string Name;
  int32_t Score = 0;

  bool operator==(const ScoreRow&) const = default;
};

// One stored analytics event: its place in the batch the game posted, and the event as sent.
struct AnalyticsEventRow {
  std::string BatchId;
  int32_t Seq = 0;          // 0, 1, ... within the batch
  std::string Time;         // the game's ISO 8601 text
  std::string Name;
  std::string Params;       // the parameters as a JSON object, in the game's order

  bool operator==(const AnalyticsEventRow&) const = default;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // Makes a new account holding secret_hash and returns its Id: above 0, never given before by this
  // database (also across server instances sharing it). The account's name starts as "Player_" +
  // the Id in decimal, the name the game gives a new player, and it has no score (so it is not in
  // the table until its first SetHighScore).
  virtual int64_t CreateAccount(const SecretHash& secret_hash) = 0;

  // The stored hash of the account's secret; no value when there is no account with this Id.
  virtual std::optional<SecretHash> FindSecretHash(int64_t id) = 0;

  // Replaces the account's name (the caller has checked it: UTF-8, no control characters, at most
  // 24 characters). False, changing nothing, when there is no account with this Id.
  virtual bool SetName(int64_t id, std::string_view name) = 0;

  // Keeps the best of the stored score and score (0 .. 2^31-1, checked by the caller). When score
  // is above the stored one (or the account had none), it is stored with reached_at_micros (the
  // caller's clock, microseconds since 1970) as the moment it was first reached, and the result is
  // true. An equal or lower score changes nothing, so the moment of an equal score stays the first
  // one. False also when there is no account with this Id.
  virtual bool SetHighScore(int64_t id, int32_t score, int64_t reached_at_micros) = 0;

  // At most limit rows (limit >= 0) of the accounts that have a score: highest score first; equal
  // scores by the moment they were reached, earliest first; then by Id.
  virtual std::vector<ScoreRow> TopScores(int limit) = 0;

  // A number that changes whenever the rows TopScores could return may have changed (a successful
  // SetName or SetHighScore, here or, for a shared database, in another server instance). The
  // table cache calls it on every read, so it must not wait on the database: a shared back end
  // learns of other instances' writes in the background (within one second) and answers from
  // memory. It may change more often than needed; it never stays the same across a change.
  virtual uint64_t TableGeneration() = 0;

  // Stores the events of one posted batch (their BatchId is batch_id, Seq 0, 1, ...) with the
  // moment it arrived. A batch id is stored once: false, storing nothing, when events of this id
  // are already there (the game sent the batch again after losing the answer). The back ends of
  // this server override it; the default refuses with StorageError.
  virtual bool StoreAnalyticsBatch(std::string_view batch_id, const std::vector<AnalyticsEventRow>& events, int64_t received_at_micros);

  // At most limit stored events, in the order they arrived (batch by batch, each batch in order).
  virtual std::vector<AnalyticsEventRow> AnalyticsEvents(int limit);

  // The schema version the database is at after opening (the number of the last migration run).
  virtual int SchemaVersion() = 0;
};

// Makes a back end from the text of a --db URL (the whole URL, scheme included). Throws
// StorageError when the database cannot be opened or migrated.
using StorageFactory = std::function<std::unique_ptr<Storage>(const std::string& url)>;

// Registers the back end for URLs that begin with scheme + ":" (e.g. "sqlite", "postgresql").
// Back ends call it from a static initialiser in their own source file:
//   static const bool registered = RegisterStorageScheme("postgresql", &OpenPostgresStorage);
// A scheme registered twice keeps the later factory.
bool RegisterStorageScheme(std::string scheme, StorageFactory factory);

// Opens (creating it when needed) and migrates the database the URL names. Throws StorageError
// naming the scheme when no back end is registered for it, or when the back end fails. The error
// text never holds the URL past its scheme, since a database URL may carry a password.
std::unique_ptr<Storage> OpenStorage(const std::string& url);

// The schemes that have a back end, for --help.
std::vector<std::string> StorageSchemes();

}  // namespace Brannoc::Server
