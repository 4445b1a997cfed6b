// Api: every call the game makes, answered from plain Requests (no sockets), plus the bundle host.
//
//   Api api({.SettingsVersion = 3, .Keys = keys}, storage, content, bundles);
//   Response r = api.Handle({.Method = "GET", .Target = "/api/HighScore"});
//
// The calls, under "/api/" (HEAD is answered wherever GET is, without the body):
//
//   GET  admin/Settings/Version      the settings version in decimal
//   POST UserProfile/Create          {"Id":N,"Password":"..."} of a new account
//   POST UserProfile/GetToken        body {"Id":N,"Password":"..."}; the token (token.h)
//   GET  UserProfile/SetName/<name>  token; the percent-decoded name, cut to 24 characters
//   GET  UserProfile/SetHighScore/<n> token; 0 .. 2147483647, the best of old and new is kept
//   GET  HighScore                   [{"Id":..,"Name":"..","Score":..}] best 100, best first
//   GET  GameSettings/               [{"name":"GeneralSettings","md5":".."}]
//   GET  GameSettings/<name>         Base64 of the file
//   GET  LevelPack/                  [{"name":"LevelPack_0","md5":"..","Num":0},..]
//   GET  LevelPack/<n>               Base64 of "LevelPack_" + n
//   GET  Locale/hash/<code>          the translation's digest as 32 hexadecimal digits
//   GET  Locale/<code>               Base64 of "Locale_" + code
//   POST Analytics/Events            no token; body {"id":"<batch id>","events":[{"time":"..",
//                                    "name":"..","params":{..}},..]}; stored once per batch id
// and GET/HEAD AssetBundles/<platform>/<name> (at the root and under "/api/") from the bundles.
//
// Bad input is answered 4xx and changes nothing: 400 for a malformed path, name, score or body,
// 401 for a missing, malformed, expired or foreign-key token or wrong credentials, 404 for
// anything not in the tables, 405 for a known path with another method. A storage failure is 503.
#pragma once

#include <cstdint>
#include <functional>

#include "server/bundle_store.h"
#include "server/high_score_cache.h"
#include "server/http_message.h"
#include "server/server_keys.h"
#include "server/settings_content.h"
#include "server/storage.h"

namespace Brannoc::Server {

// Names the game's field accepts are 3 to 32 characters; longer ones come from no game and are
// refused, the rest are kept to their first 24 characters.
inline constexpr std::size_t kNameKeptCharacters = 24;
inline constexpr std::size_t kNameMaxCharacters = 32;

struct ApiConfig {
  int32_t SettingsVersion = 0;
  ServerKeys Keys;
  // Microseconds since 1970; tokens and score times read it. Default: the system clock.
  std::function<int64_t()> NowMicros;
};

class Api {
 public:
  Api(ApiConfig config, Storage& storage, SettingsContentHolder& content, BundleStoreHolder& bundles);

  // Never throws for any request.
  Response Handle(const Request& request);

  struct Route;

 private:
  Response GetVersion(const Request&, const std::vector<std::string>&);
  Response Create(const Request&, const std::vector<std::string>&);
  Response GetToken(const Request&, const std::vector<std::string>&);
  Response SetName(const Request&, const std::vector<std::string>&);
  Response SetHighScore(const Request&, const std::vector<std::string>&);
  Response HighScore(const Request&, const std::vector<std::string>&);
  Response GameSettings(const Request&, const std::vector<std::string>&);
  Response LevelPack(const Request&, const std::vector<std::string>&);
  Response LocaleHash(const Request&, const std::vector<std::string>&);
  Response Locale(const Request&, const std::vector<std::string>&);
  Response Bundle(const Request&, const std::vector<std::string>&);
  Response AnalyticsEvents(const Request&, const std::vector<std::string>&);

  // The account a valid bearer token names; no value (and *refusal set to a 401) otherwise.
  std::optional<int64_t> Authorize(const Request& request, Response* refusal);

  ApiConfig config_;
  Storage& storage_;
  SettingsContentHolder& content_;
  BundleStoreHolder& bundles_;
  HighScoreCache high_scores_;
};

// The name SetName keeps for a percent-decoded segment; no value when it is empty, not UTF-8,
// holds a control character or is longer than kNameMaxCharacters.
std::optional<std::string> AcceptedName(std::string_view decoded);
// The rows of an Analytics/Events body, or no value (and *why set) when it is not a batch: an id of
// 16 to 64 characters [0-9a-z-], 1 to kMaxAnalyticsEvents events, each with a time (at most 40
// characters), a name (1 to 64 characters [a-z0-9_]) and params: an object of at most 16 entries,
// keys of 1 to 64 characters, values texts of at most 256 bytes or 32-bit integers.
inline constexpr std::size_t kMaxAnalyticsEvents = 100;
std::optional<std::vector<AnalyticsEventRow>> AcceptedAnalyticsBatch(std::string_view body, std::string* why);

// The score of a SetHighScore segment: decimal digits only, 0 .. 2147483647.
std::optional<int32_t> AcceptedScore(std::string_view segment);

}  // namespace Brannoc::Server
