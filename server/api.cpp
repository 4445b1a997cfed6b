/*
 * Answers the HTTP calls of the game's server, from path matching to the finished Response. Handle
 * splits the path, finds the route and runs its handler, turning exceptions into 503 or 500, so
 * handlers need no error handling of their own. Handlers that change a player's data call
 * Authorize first and then pass the path segment through an Accepted function before it reaches
 * the storage. Settings and bundle answers share ownership of already loaded content instead of
 * copying it. A refusal sends only a general phrase, while the precise cause goes into the
 * response's note.
 */
#include "server/api.h"

#include <chrono>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game/content/data/utf8.h"
#include "server/account_secret.h"
#include "server/path_segments.h"
#include "server/token.h"

namespace Brannoc::Server {

using Segments = std::vector<std::string>;

// One entry of the table in Handle. A path matches only when it has exactly the prefix's segments
// plus Tail more, and the handler receives just those extra segments.
struct Api::Route {
  std::string_view Method;
  std::vector<std::string_view> Prefix;
  std::size_t Tail;  // segments after the prefix
  Response (Api::*Handler)(const Request&, const Segments&);
};

namespace {

const std::string kText = "text/plain; charset=utf-8";
const std::string kJson = "application/json; charset=utf-8";

Response Answer(int status, std::string body, std::string content_type = kText, std::string note = {}) {
  Response r;
  r.Status = status;
  r.ContentType = std::move(content_type);
  r.Body = std::make_shared<const std::string>(std::move(body));
  r.Note = std::move(note);
  return r;
}

// Takes a body that already exists, without copying its text, and leaves the status at Response's
// default.
Response Shared(std::shared_ptr<const std::string> body, std::string content_type) {
  Response r;
  r.ContentType = std::move(content_type);
  r.Body = std::move(body);
  return r;
}

// The body holds only the standard phrase, and `why` goes into the note. The table is indexed from
// 400, so 404 picks entry 4; the blank entries are for 402 and 403, which no call here uses.
Response Refuse(int status, std::string why) {
  static const char* const kReasons[] = {"Bad Request", "Unauthorized", "", "", "Not Found", "Method Not Allowed"};
  const char* reason = status >= 400 && status <= 405 ? kReasons[status - 400] : "Error";
  return Answer(status, std::string(reason) + "\n", kText, std::move(why));
}

// Shared bodies of the settings tables, made per request: the tables own the strings.
Response Body(const std::shared_ptr<const SettingsContent>& owner, const std::string* text, std::string content_type = kText) {
  if (!text) return Refuse(404, "no such file");
  // An aliasing pointer: keeps the whole content alive while the answer is sent, copies nothing.
  return Shared(std::shared_ptr<const std::string>(owner, text), std::move(content_type));
}

int64_t SystemNowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Checks a name in one pass over its characters (code points, not bytes). Bad UTF-8, control
// characters or more than kNameMaxCharacters refuse it; a length between kNameKeptCharacters and
// that maximum is accepted but cut.
std::optional<std::string> AcceptedName(std::string_view decoded) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(decoded.data());
  if (decoded.empty() || CommonTypes::Utils::FirstInvalidUtf8(bytes, decoded.size()) != decoded.size()) return std::nullopt;
  std::size_t characters = 0, kept_bytes = decoded.size();
  for (std::size_t i = 0; i < decoded.size();) {
    const uint8_t c = bytes[i];
    // The lead byte alone gives the length. This, and reading bytes[i + 1] below, relies on the
    // UTF-8 check above having passed.
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t code = c;
    // Only two-byte characters need decoding, as the control range 0x80 to 0x9F is written in two
    // bytes: C2 85 gives 0x85 and is refused. For longer ones `code` stays the lead byte, 0xE0 or
    // more, which passes the test.
    if (length == 2) code = (c & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu);
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return std::nullopt;
    // Remembers where the first surplus character starts, so the cut falls between characters and
    // never inside one. The loop still goes on, so a control character after the cut refuses the
    // name too.
    if (characters == kNameKeptCharacters) kept_bytes = i;
    ++characters;
    i += length;
  }
  if (characters > kNameMaxCharacters) return std::nullopt;
  return std::string(decoded.substr(0, kept_bytes));
}

// Digits only, so signs and spaces are refused, while leading zeros are allowed: "007" gives 7.
// Ten digits cannot overflow the 64-bit sum, which leaves the range check to the end: 2147483647
// passes and 2147483648 does not.
std::optional<int32_t> AcceptedScore(std::string_view segment) {
  if (segment.empty() || segment.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : segment) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// All or nothing: the first fault refuses the whole batch. `why` is written only on refusal and
// must not be null.
std::optional<std::vector<AnalyticsEventRow>> AcceptedAnalyticsBatch(std::string_view body, std::string* why) {
  auto refuse = [&](std::string text) -> std::optional<std::vector<AnalyticsEventRow>> {
    *why = std::move(text);
    return std::nullopt;
  };
  // Lower-case letters and digits, plus one separator: a dash for batch ids, an underscore for
  // event names.
  auto is_word = [](const std::string& text, std::size_t low, std::size_t high, bool dash) {
    if (text.size() < low || text.size() > high) return false;
    for (char c : text)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (dash ? c == '-' : c == '_'))) return false;
    return true;
  };
  // Ordered, so that the parameters are stored in the order the game gave them.
  const nlohmann::ordered_json batch = nlohmann::ordered_json::parse(body, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, text that does not parse yields a discarded value, which is not an object
  // either, so both cases end here.
  if (!batch.is_object()) return refuse("body is not a JSON object");
  const auto id = batch.find("id");
  if (id == batch.end() || !id->is_string() || !is_word(id->get<std::string>(), 16, 64, true)) return refuse("no batch id");
  const auto events = batch.find("events");
  if (events == batch.end() || !events->is_array() || events->empty() || events->size() > kMaxAnalyticsEvents)
    return refuse("events is not a list of 1 to " + std::to_string(kMaxAnalyticsEvents));
  std::vector<AnalyticsEventRow> rows;
  for (const auto& e : *events) {
    if (!e.is_object()) return refuse("an event is not an object");
    const auto time = e.find("time"), name = e.find("name"), params = e.find("params");
    if (time == e.end() || !time->is_string() || time->get_ref<const std::string&>().size() > 40) return refuse("an event has no time");
    if (name == e.end() || !name->is_string() || !is_word(name->get<std::string>(), 1, 64, false)) return refuse("an event has no name");
    if (params == e.end() || !params->is_object() || params->size() > 16) return refuse("an event has no params");
    for (const auto& [key, value] : params->items()) {
      if (key.empty() || key.size() > 64) return refuse("a parameter name is empty or too long");
      const bool text = value.is_string() && value.get_ref<const std::string&>().size() <= 256;
      // The unsigned test must come first: 18446744073709551615 read as int64_t would turn into -1
      // and pass the range check. Fractions fail is_number_integer and are refused.
      const bool number = value.is_number_integer() && !(value.is_number_unsigned() && value.get<uint64_t>() > INT32_MAX) &&
                          value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
      if (!text && !number) return refuse("a parameter is neither a short text nor a 32-bit integer");
    }
    // Seq is the event's position in the batch, counted from 0, because rows.size() is read before
    // the row is added. The parameters are stored as compact JSON text.
    rows.push_back({.BatchId = id->get<std::string>(),
                    .Seq = static_cast<int32_t>(rows.size()),
                    .Time = time->get<std::string>(),
                    .Name = name->get<std::string>(),
                    .Params = params->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict)});
  }
  return rows;
}

// The storage and the two holders are kept by reference, so they must outlive this object.
Api::Api(ApiConfig config, Storage& storage, SettingsContentHolder& content, BundleStoreHolder& bundles)
    : config_(std::move(config)), storage_(storage), content_(content), bundles_(bundles), high_scores_(storage) {
  // A caller may supply its own clock. Whichever is used must count microseconds since the epoch,
  // as token times are derived from it by dividing by 1000000.
  if (!config_.NowMicros) config_.NowMicros = &SystemNowMicros;
}

// Tries the routes in order. A path that matches under another method does not end the search; it
// is remembered, so the answer becomes 405 with an Allow header rather than 404.
Response Api::Handle(const Request& request) {
  static const Route kRoutes[] = {
      {"GET", {"api", "admin", "Settings", "Version"}, 0, &Api::GetVersion},
      {"POST", {"api", "UserProfile", "Create"}, 0, &Api::Create},
      {"POST", {"api", "UserProfile", "GetToken"}, 0, &Api::GetToken},
      {"GET", {"api", "UserProfile", "SetName"}, 1, &Api::SetName},
      {"GET", {"api", "UserProfile", "SetHighScore"}, 1, &Api::SetHighScore},
      {"GET", {"api", "HighScore"}, 0, &Api::HighScore},
      {"GET", {"api", "GameSettings"}, 1, &Api::GameSettings},
      {"GET", {"api", "LevelPack"}, 1, &Api::LevelPack},
      {"GET", {"api", "Locale", "hash"}, 1, &Api::LocaleHash},
      {"GET", {"api", "Locale"}, 1, &Api::Locale},
      {"POST", {"api", "Analytics", "Events"}, 0, &Api::AnalyticsEvents},
      {"GET", {"AssetBundles"}, 2, &Api::Bundle},
      {"GET", {"api", "AssetBundles"}, 2, &Api::Bundle},
  };
  try {
    const auto segments = SplitPath(TargetPath(request.Target));
    if (!segments) return Refuse(400, "malformed path");
    std::string allow;
    for (const Route& route : kRoutes) {
      // The exact count also tells similar prefixes apart: api/Locale/hash/x has four segments and
      // goes to LocaleHash, while api/Locale/x has three and goes to Locale.
      if (segments->size() != route.Prefix.size() + route.Tail) continue;
      bool same = true;
      for (std::size_t i = 0; i < route.Prefix.size() && same; ++i) same = (*segments)[i] == route.Prefix[i];
      if (!same) continue;
      // A HEAD request runs the GET handler and gets the same Response.
      const bool head = request.Method == "HEAD" && route.Method == "GET";
      if (request.Method != route.Method && !head) {
        allow = route.Method == "GET" ? "GET, HEAD" : std::string(route.Method);
        continue;
      }
      // The count was checked above, so a handler may index its tail up to the route's Tail
      // without checking again.
      return (this->*route.Handler)(request, Segments(segments->begin() + static_cast<std::ptrdiff_t>(route.Prefix.size()), segments->end()));
    }
    if (!allow.empty()) {
      Response r = Refuse(405, "method not allowed");
      r.Headers.emplace_back("Allow", allow);
      return r;
    }
    return Refuse(404, "no such call");
  } catch (const StorageError& e) {
    // Storage trouble gets its own status, apart from other errors. The exception's text goes into
    // the note and not to the client.
    return Answer(503, "Service Unavailable\n", kText, std::string("storage: ") + e.what());
  } catch (const std::exception& e) {
    return Answer(500, "Internal Server Error\n", kText, std::string("error: ") + e.what());
  }
}

// Returns the account id, or nothing after filling in `refusal`, which the caller must then send.
// The client sees the same 401 in each case; only the note tells a missing token from a malformed
// or rejected one.
std::optional<int64_t> Api::Authorize(const Request& request, Response* refusal) {
  auto refuse = [&](std::string why) {
    *refusal = Refuse(401, std::move(why));
    refusal->Headers.emplace_back("WWW-Authenticate", "Bearer");
    return std::nullopt;
  };
  const std::string_view token = BearerToken(request.Authorization);
  if (token.empty()) return refuse(request.Authorization.empty() ? "no token" : "not a bearer token");
  const TokenCheck check = ReadToken(config_.Keys.TokenKey, token, config_.NowMicros() / 1000000);
  if (check.Status != TokenStatus::VALID) return refuse("token " + std::string(TokenStatusName(check.Status)));
  return check.AccountId;
}

Response Api::GetVersion(const Request&, const Segments&) { return Answer(200, std::to_string(config_.SettingsVersion)); }

// The storage receives only the hash, so this answer is the one place the secret appears; the note
// carries just the id.
Response Api::Create(const Request&, const Segments&) {
  const std::string secret = NewAccountSecret();
  const int64_t id = storage_.CreateAccount(HashAccountSecret(config_.Keys.AccountKey, secret));
  // Joined by hand without escaping, which works because the id is a number and the secret is
  // hexadecimal digits.
  Response r = Answer(200, "{\"Id\":" + std::to_string(id) + ",\"Password\":\"" + secret + "\"}", kJson, "account " + std::to_string(id));
  r.Headers.emplace_back("Cache-Control", "no-store");  // a credential: no cache may keep it
  return r;
}

Response Api::GetToken(const Request& request, const Segments&) {
  const nlohmann::json body = nlohmann::json::parse(request.Body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object()) return Refuse(400, "body is not a JSON object");
  const auto id = body.find("Id");
  const auto password = body.find("Password");
  if (id == body.end() || !id->is_number_integer() || password == body.end() || !password->is_string())
    return Refuse(400, "body is not AuthData");
  // An unsigned value above the 64-bit signed range names no account.
  if (id->is_number_unsigned() && id->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return Refuse(401, "wrong credentials");
  const int64_t account = id->get<int64_t>();
  // Ids of zero or below skip the lookup and end in the same refusal as an unknown account.
  const std::optional<SecretHash> stored = account > 0 ? storage_.FindSecretHash(account) : std::nullopt;
  // The same answer for an unknown account and a wrong secret: the answer tells no one which Ids exist.
  if (!stored || !AccountSecretMatches(config_.Keys.AccountKey, password->get_ref<const std::string&>(), *stored))
    return Refuse(401, "wrong credentials");
  Response r = Answer(200, IssueToken(config_.Keys.TokenKey, account, config_.NowMicros() / 1000000), kText, "account " + std::to_string(account));
  r.Headers.emplace_back("Cache-Control", "no-store");
  return r;
}

Response Api::SetName(const Request& request, const Segments& tail) {
  Response refusal;
  const auto account = Authorize(request, &refusal);
  if (!account) return refusal;
  const auto name = AcceptedName(tail[0]);
  if (!name) return Refuse(400, "name refused");
  // A token can still be valid when its account is not found; that counts as failed authorization,
  // not as a bad name.
  if (!storage_.SetName(*account, *name)) return Refuse(401, "no such account");
  return Answer(200, "", kText, "account " + std::to_string(*account));
}

Response Api::SetHighScore(const Request& request, const Segments& tail) {
  Response refusal;
  const auto account = Authorize(request, &refusal);
  if (!account) return refusal;
  const auto score = AcceptedScore(tail[0]);
  if (!score) return Refuse(400, "score refused");
  // A false result does not by itself mean that the account is missing, so a second lookup
  // decides. If the account exists the answer is still 200, with the score left to the storage.
  if (!storage_.SetHighScore(*account, *score, config_.NowMicros()) && !storage_.FindSecretHash(*account)) return Refuse(401, "no such account");
  return Answer(200, "", kText, "account " + std::to_string(*account));
}

Response Api::HighScore(const Request&, const Segments&) { return Shared(high_scores_.Get(), kJson); }

Response Api::GameSettings(const Request&, const Segments& tail) {
  // Fetched once per request, so the lookup and the answer use the same content even if the holder
  // is given a new one meanwhile.
  const auto content = content_.Get();
  // An empty last segment asks for the list, sent as JSON; a name asks for one file, sent as plain
  // text, or 404 if there is none.
  if (tail[0].empty()) return Body(content, &content->GameSettingsList(), kJson);
  return Body(content, content->GameSettingsFile(tail[0]));
}

Response Api::LevelPack(const Request&, const Segments& tail) {
  const auto content = content_.Get();
  if (tail[0].empty()) return Body(content, &content->LevelPackList(), kJson);
  return Body(content, content->LevelPackFile(tail[0]));
}

Response Api::LocaleHash(const Request&, const Segments& tail) {
  const auto content = content_.Get();
  // A null digest, for a locale that is not there, becomes a 404 in Body.
  return Body(content, content->LocaleDigest(tail[0]));
}

Response Api::Locale(const Request&, const Segments& tail) {
  const auto content = content_.Get();
  return Body(content, content->LocaleFile(tail[0]));
}

Response Api::AnalyticsEvents(const Request& request, const Segments&) {
  std::string why;
  const auto rows = AcceptedAnalyticsBatch(request.Body, &why);
  if (!rows) return Refuse(400, std::move(why));
  // A batch stored earlier is answered with 200 as well, so a client that resends after a lost
  // answer can stop; only the note differs. front() is valid because an empty event list was
  // refused above.
  const bool stored = storage_.StoreAnalyticsBatch(rows->front().BatchId, *rows, config_.NowMicros());
  return Answer(200, "", kText, (stored ? "batch " : "batch already stored ") + rows->front().BatchId);
}

Response Api::Bundle(const Request&, const Segments& tail) {
  // Held in a local so that `file`, which points into the store, stays valid until the answer has
  // been made.
  const auto store = bundles_.Get();
  const BundleStore::File* file = store->Find(tail[0], tail[1]);
  if (!file) return Refuse(404, "no such bundle");
  return Shared(file->Bytes, "application/octet-stream");
}

}  // namespace Brannoc::Server
