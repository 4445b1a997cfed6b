/*
 * Sends the game's requests as coroutines and delivers each outcome through a callback or a shared
 * record. The named calls at the end only build a path and choose GET or POST; GetRequest and
 * PostRequest do the work in a fixed order: server configured, server not recently unreachable,
 * token held, send, outcome. A request that needs a token first awaits GetTokenFromServer, which
 * itself posts without one. The token, its end time and the unreachable mark are shared by all
 * these requests, so one request's result affects the next. Init sets the base address they build
 * on.
 */
#include "game/net/server_manager.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/platform/web_request.h"
#include "engine/scene/field_codec.h"
#include "engine/time/time.h"
#include "game/content/data/base64.h"
#include "game/content/user_profile.h"
#include "game/core/game.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ServerManager) {
  r.Field("Version", &ServerManager::Version);
  r.Field("ServerUrl", &ServerManager::ServerUrl);
  r.Field("PingUrl", &ServerManager::PingUrl);
}

namespace {

// A token goes into a header: only the characters of a JSON Web Token (Base64url parts joined by
// "."), so a damaged answer cannot add header lines.
bool LooksLikeToken(const std::string& text) {
  // The loop below would accept an empty text, so that case is refused here, together with
  // anything longer than 4096 characters.
  if (text.empty() || text.size() > 4096) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                    c == '.' || c == '=';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void ServerManager::Init() {
  std::string server, ca;
  if (engine::Runtime::Exists()) {
    server = engine::Runtime::Current().Config().Server;
    ca = engine::Runtime::Current().Config().ServerCa;
  }
  // A certificate file forces LOCAL, but its absence does not force REMOTE: a ServerKind already
  // set to LOCAL stays.
  if (!ca.empty()) ServerKind = ServerType::LOCAL;
  if (ServerKind == ServerType::LOCAL) {
    ServerUrl = server.empty() ? std::string(LOCAL_URL) : server;
    ServerCaFile = ca;
  } else {
    // There is no fallback address for REMOTE. An empty one stays empty, which HasServer reports
    // as having no server.
    ServerUrl = server;
    ServerCaFile.clear();
  }
  // Paths are appended directly, so a base ending in "/api" must become "/api/" for "HighScore" to
  // give "/api/HighScore". An empty address is left alone, because a lone "/" would make HasServer
  // true.
  if (!ServerUrl.empty() && ServerUrl.back() != '/') ServerUrl += '/';
}

void ServerManager::ReportNoServer() {
  // The flag limits the warning to one per component, however many requests end offline.
  if (reported_no_server_) return;
  reported_no_server_ = true;
  engine::Log::Warning("No game server is configured; playing offline");
}

bool ServerManager::ServerUnreachable() const {
  // A negative value means no mark is set. After a failure at 100 s this is true until just before
  // 130 s. The unscaled clock keeps slow motion from stretching the wait.
  return unreachable_until_ >= 0 && engine::Time::UnscaledTime() < unreachable_until_;
}

void ServerManager::MarkUnreachable() { unreachable_until_ = engine::Time::UnscaledTime() + UnreachableSeconds; }

// A token whose end time was never read does not count as valid, so the next request that needs
// one fetches again. The test of TokenEndTime must come before it is dereferenced.
bool ServerManager::HasValidToken() const { return !Token.empty() && TokenEndTime && Clock::now() < *TokenEndTime; }

void ServerManager::TakeToken(const std::string& token) {
  // Stored before the payload is parsed, so a token with an unreadable end time can still serve
  // the request that fetched it.
  Token = token;
  const size_t first = token.find('.');
  const size_t second = first == std::string::npos ? std::string::npos : token.find('.', first + 1);
  if (second == std::string::npos) {
    engine::Log::Warning("The token's payload could not be read; a new token is fetched when this one is needed again");
    return;
  }
  // The payload lies between the first two dots: for "a.b.c" they are at 1 and 3, and substr(2, 1)
  // gives "b".
  std::string payload = token.substr(first + 1, second - first - 1);
  // Turns the Base64url alphabet into the standard one and restores the dropped padding: a payload
  // of 10 characters gets two "=" to reach 12.
  for (char& c : payload) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  while (payload.size() % 4 != 0) payload += '=';
  // Broken JSON, a missing "exp" (at() throws) and the two explicit checks all end in the same
  // warning, with TokenEndTime assigned only after they pass.
  try {
    const std::vector<uint8_t> bytes = Base64::Decode(payload);
    const nlohmann::json json = nlohmann::json::parse(std::string(bytes.begin(), bytes.end()));
    const nlohmann::json& exp = json.at("exp");
    if (!exp.is_number()) throw std::runtime_error("exp is not a number");
    const double seconds = exp.get<double>();
    // "exp" counts seconds since 1970, so a value given in milliseconds, such as 1.7e12, is
    // refused here.
    if (!(seconds > 0 && seconds < 1e11)) throw std::runtime_error("exp out of range");
    TokenEndTime = Clock::time_point(std::chrono::seconds(int64_t(seconds)));
  } catch (const std::exception&) {
    engine::Log::Warning("The token's payload could not be read; a new token is fetched when this one is needed again");
  }
}

// Applies what GET and POST have in common. The bearer header copies Token as it is now, so call
// this only after a missing or expired token has been fetched. The extra authority is added for
// LOCAL alone.
std::shared_ptr<engine::WebRequest> ServerManager::Prepare(std::shared_ptr<engine::WebRequest> request, float timeout,
                                                           bool isSendToken) {
  if (ServerKind == ServerType::LOCAL && !ServerCaFile.empty()) request->SetExtraCaFile(ServerCaFile);
  request->SetTimeout(timeout);
  request->SetHeader("SettingsVersion", std::to_string(Version));
  if (isSendToken) request->SetHeader("Authorization", "Bearer " + Token);
  return request;
}

// The arguments are taken by value because the coroutine is still running after the caller's
// expression has ended. When both a callback and a record are given, only the callback receives
// the result.
engine::Routine ServerManager::GetRequest(std::string uri, std::string fileName, bool isSendToken, GetFromServerCallback callback,
                                          std::shared_ptr<ResponseData> responseData) {
  // Counted before any check, so requests that end unsent are included, and a token fetched on the
  // way adds one of its own through PostRequest.
  ++requests_asked_;
  engine::Log::Info("GetRequest " + uri);
  if (!HasServer()) {
    ReportNoServer();
    if (callback) callback(std::nullopt, std::nullopt);
    else if (responseData) responseData->isNetworkError = true;
    co_return;
  }
  if (ServerUnreachable()) {
    engine::Log::Info("Not sent: the server did not answer a moment ago");
    if (callback) callback(std::nullopt, std::nullopt);
    else if (responseData) responseData->isNetworkError = true;
    co_return;
  }
  if (isSendToken && !HasValidToken()) {
    co_await GetTokenFromServer(nullptr);
    // Tests for an empty Token and not HasValidToken, so that a fresh token with an unreadable end
    // time is still used.
    if (Token.empty()) {
      if (callback) callback(std::nullopt, std::nullopt);
      else if (responseData) responseData->dataString.reset();
      co_return;
    }
  }
  auto request = Prepare(engine::WebRequest::Get(ServerUrl + uri), WaitSeconds, isSendToken);
  request->Send();
  co_await request->Wait();
  if (request->IsNetworkError()) {
    engine::Log::Warning("Cant connect to the server: Error: " + request->Error() + " uri = " + uri);
    // Only a network failure sets the mark. An HTTP error status means that the server was
    // reached, so later requests still go out.
    MarkUnreachable();
    if (callback) callback(std::nullopt, std::nullopt);
    else if (responseData) responseData->isNetworkError = true;
  } else if (request->Succeeded()) {
    if (callback) {
      // The file name is handed back unchanged with the body, which lets one callback tell several
      // files apart.
      callback(request->TakeBody(), fileName);
    } else if (responseData) {
      responseData->dataString = request->TakeBody();
      responseData->name = fileName;
    }
  } else if (request->IsHttpError()) {
    engine::Log::Warning("Cant get settings meta from the server. Error: " + request->Error() + " uri = " + uri);
  }
}

// Follows the same steps as GetRequest but has no file name to return. GetTokenFromServer comes
// through here with isSendToken false.
engine::Routine ServerManager::PostRequest(std::string uri, std::optional<std::string> json, bool isSendToken,
                                           PostToServerCallback callback, std::shared_ptr<ResponseData> responseData) {
  ++requests_asked_;
  if (!HasServer()) {
    ReportNoServer();
    if (callback) callback(std::nullopt);
    else if (responseData) responseData->isNetworkError = true;
    co_return;
  }
  if (ServerUnreachable()) {
    engine::Log::Info("PostRequest " + uri + " not sent: the server did not answer a moment ago");
    if (callback) callback(std::nullopt);
    else if (responseData) responseData->isNetworkError = true;
    co_return;
  }
  if (isSendToken && !HasValidToken()) {
    co_await GetTokenFromServer(nullptr);
    if (Token.empty()) {
      if (callback) callback(std::nullopt);
      else if (responseData) responseData->dataString.reset();
      co_return;
    }
  }
  // An absent and an empty body are treated alike: an empty form post, as CreateUserProfile sends,
  // and not an empty text labelled as JSON.
  const bool has_body = json.has_value() && !json->empty();
  auto request = Prepare(engine::WebRequest::Post(ServerUrl + uri, has_body ? *json : std::string(),
                                                  has_body ? "application/json" : "application/x-www-form-urlencoded"),
                         WaitSeconds, isSendToken);
  request->Send();
  co_await request->Wait();
  if (request->IsNetworkError()) {
    engine::Log::Warning("Cant connect to the server: Error: " + request->Error() + " uri = " + uri);
    MarkUnreachable();
    if (callback) callback(std::nullopt);
    else if (responseData) responseData->isNetworkError = true;
  } else if (request->Succeeded()) {
    if (callback) callback(request->TakeBody());
    else if (responseData) responseData->dataString = request->TakeBody();
  } else if (request->IsHttpError()) {
    // An HTTP error status is only logged: the callback is not called and the record keeps the
    // values it came with.
    engine::Log::Warning("The server refused a request: Error: " + request->Error() + " uri = " + uri);
  }
}

engine::Routine ServerManager::GetTokenFromServer(PostToServerCallback callback) {
  std::shared_ptr<UserProfile> user = Game::Exist() ? Game::Instance()->User : nullptr;
  // Without a usable account no request is sent, and Token keeps its value.
  if (!user || user->Id <= 0 || user->Password.empty()) {
    engine::Log::Warning("UserProfile for GetToken is wrong (Id <= 0 or Password is empty)");
    if (callback) callback(std::nullopt);
    co_return;
  }
  // dump() adds the quotes and escapes the password, so a quotation mark or backslash in it cannot
  // break the JSON.
  const std::string body = "{\"Id\":" + std::to_string(user->Id) + ",\"Password\":" + nlohmann::json(user->Password).dump() + "}";
  auto response = std::make_shared<ResponseData>();
  // isSendToken must be false: with true, a missing token would lead back into this function
  // without end.
  co_await PostRequest("UserProfile/GetToken", body, false, nullptr, response);
  // An answer that fails this test leaves the held Token untouched.
  if (!response->dataString || response->dataString->empty() || !LooksLikeToken(*response->dataString)) {
    engine::Log::Warning("Something wrong with response for GetToken");
  } else {
    TakeToken(*response->dataString);
  }
  if (callback) callback(response->dataString);
}

engine::Routine ServerManager::Ping(std::function<void(bool)> callback) {
  if (!callback) co_return;
  const std::string url = PingUrl.empty() ? ServerUrl : PingUrl;
  if (url.empty()) {
    ReportNoServer();
    callback(false);
    co_return;
  }
  // Built without Prepare, so neither the settings version nor the bearer token goes to the probe
  // page. The unreachable mark is not consulted either, so a probe goes out even while other
  // requests are held back.
  auto request = engine::WebRequest::Get(url);
  if (ServerKind == ServerType::LOCAL && !ServerCaFile.empty()) request->SetExtraCaFile(ServerCaFile);
  request->SetTimeout(PingWaitSeconds);
  request->Send();
  co_await request->Wait();
  // Any HTTP status counts as online. An answer clears the unreachable mark only when the probe
  // went to the game server's own address, since another page says nothing about that server. A
  // failed probe sets no mark.
  const bool offline = request->IsNetworkError();
  if (offline) engine::Log::Warning("No internet connection.");
  else if (PingUrl.empty()) unreachable_until_ = -1;  // the game server itself answered
  callback(!offline);
}

engine::Routine ServerManager::GetVersion(std::shared_ptr<ResponseData> responseData) {
  co_await GetRequest("admin/Settings/Version", "", false, nullptr, std::move(responseData));
}

engine::Routine ServerManager::CreateUserProfile(std::shared_ptr<ResponseData> responseData) {
  co_await PostRequest("UserProfile/Create", std::nullopt, false, nullptr, std::move(responseData));
}

engine::Routine ServerManager::SetName(std::string Name) {
  // The name is the player's text: encoded as one path segment, so "/", "?" or "#" stay in it.
  co_await GetRequest("UserProfile/SetName/" + engine::PercentEncodePathSegment(Name), "", true, nullptr,
                      std::make_shared<ResponseData>());
}

engine::Routine ServerManager::SetHighScore(int Score) {
  // The new record is not kept here, so a failure shows only in the log.
  co_await GetRequest("UserProfile/SetHighScore/" + std::to_string(Score), "", true, nullptr, std::make_shared<ResponseData>());
}

engine::Routine ServerManager::GetHighScore(PostToServerCallback Callback) {
  // A named callback, moved into the call: GCC 12 destroys a temporary made inside a co_await
  // expression twice, and this one holds the caller's captures.
  GetFromServerCallback on_answer = [callback = std::move(Callback)](std::optional<std::string> text,
                                                                     std::optional<std::string>) {
    // Drops the file name, which has no use here. The wrapper itself is never empty, so
    // GetRequest's own test cannot notice a missing callback and it is tested here.
    if (callback) callback(std::move(text));
  };
  co_await GetRequest("HighScore", "", false, std::move(on_answer), nullptr);
}

engine::Routine ServerManager::GetSettingsMD5(std::shared_ptr<ResponseData> responseData) {
  co_await GetRequest("GameSettings/", "", false, nullptr, std::move(responseData));
}

engine::Routine ServerManager::GetSettingsFile(std::string FileName, std::shared_ptr<ResponseData> responseData) {
  // The name is encoded for the path but returned in the record as given.
  co_await GetRequest("GameSettings/" + engine::PercentEncodePathSegment(FileName), FileName, false, nullptr, std::move(responseData));
}

engine::Routine ServerManager::GetLevelPacksSettingsMD5(std::shared_ptr<ResponseData> responseData) {
  co_await GetRequest("LevelPack/", "", false, nullptr, std::move(responseData));
}

engine::Routine ServerManager::GetLevelPackSettingsFile(std::string Filename, int PackID, std::shared_ptr<ResponseData> responseData) {
  // The server sees only PackID; Filename just comes back as the record's name.
  co_await GetRequest("LevelPack/" + std::to_string(PackID), Filename, false, nullptr, std::move(responseData));
}

engine::Routine ServerManager::GetLocaleMD5(std::string Locale, std::shared_ptr<ResponseData> responseData) {
  co_await GetRequest("Locale/hash/" + engine::PercentEncodePathSegment(Locale), Locale, false, nullptr, std::move(responseData));
}

engine::Routine ServerManager::GetLocaleFile(std::string Locale, std::shared_ptr<ResponseData> responseData) {
  co_await GetRequest("Locale/" + engine::PercentEncodePathSegment(Locale), Locale, false, nullptr, std::move(responseData));
}

}  // namespace Brannoc
