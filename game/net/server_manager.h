// ServerManager: the game's client of its game server, over HTTPS on the engine's web requests.
//
//   auto response = std::make_shared<ResponseData>();
//   co_await server->GetVersion(response);               // read response after the routine ends
//   server->StartRoutine(server->Ping([](bool online) { ... }));
//   StartRoutine(server->GetHighScore([](std::optional<std::string> rows) { ... }));
//
// Every request goes to ServerUrl + its path with the header "SettingsVersion" = Version and a
// 3-second time-out. Requests that need the player's bearer token fetch one first when none is held
// or the held one has expired ("exp" of the token); a token is reused until then. Results: a network
// failure reaches the caller as absent texts (callback) or isNetworkError (record); a GET answered
// with an HTTP error status reports nothing; nothing is retried. A server that could not be reached
// (no connection, time-out, certificate refused) is not asked again for UnreachableSeconds: the
// requests of that time end at once as network failures, so a dead or hanging server costs the
// start-up one time-out and the log one warning, not one per call.
//
// Where the server is: ServerKind LOCAL is the development server on this machine
// (https://127.0.0.1:44381/api/ unless --server names another loopback address), whose certificate
// is checked against the extra authority of --server-ca; REMOTE is the --server address, checked
// against the system's roots. Init picks LOCAL when --server-ca is given. Without an address no
// request leaves the game: each ends at once as a network failure, and the first one logs "No game
// server is configured; playing offline".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "game/net/response_data.h"

namespace engine {
class WebRequest;
}

namespace Brannoc {

enum class ServerType : int32_t { LOCAL = 0, REMOTE = 1 };

class ServerManager : public engine::Component {
  BRANNOC_COMPONENT(ServerManager)
 public:
  using GetFromServerCallback = std::function<void(std::optional<std::string> dataString, std::optional<std::string> name)>;
  using PostToServerCallback = std::function<void(std::optional<std::string> dataString)>;
  using Clock = std::chrono::system_clock;

  static constexpr float WaitSeconds = 3.0f;      // request time-out
  static constexpr float PingWaitSeconds = 1.0f;  // connectivity probe time-out
  static constexpr float UnreachableSeconds = 30.0f;  // on the unscaled clock
  static constexpr const char* LOCAL_URL = "https://127.0.0.1:44381/api/";

  int32_t Version = 1;  // the settings version this build expects
  // Which base address to use ("Type"; the name is taken by the component's type information).
  ServerType ServerKind = ServerType::REMOTE;
  std::string ServerUrl;  // the base address in use, ending in "/api/"; empty: no server
  // The extra certificate authority (PEM file) of the LOCAL server; set by Init from --server-ca.
  std::string ServerCaFile;
  // The page the connectivity probe fetches; empty: the game server's own base address.
  std::string PingUrl;
  std::string Token;                             // the bearer token last received; empty at first
  std::optional<Clock::time_point> TokenEndTime;  // when Token expires; unset at first

  // Sets ServerKind, ServerUrl and ServerCaFile from the command line (--server, --server-ca).
  void Init();
  bool HasServer() const { return !ServerUrl.empty(); }

  engine::Routine GetRequest(std::string uri, std::string fileName, bool isSendToken, GetFromServerCallback callback,
                             std::shared_ptr<ResponseData> responseData);
  engine::Routine PostRequest(std::string uri, std::optional<std::string> json, bool isSendToken, PostToServerCallback callback,
                              std::shared_ptr<ResponseData> responseData);
  // Obtains a new token for the player's account (profile Id and Password); the answer's text, or
  // absent, goes to `callback` when one is given.
  engine::Routine GetTokenFromServer(PostToServerCallback callback);
  // Calls back true when the probe page answers within 1 s (any status), false on a network
  // failure; nothing without a callback.
  engine::Routine Ping(std::function<void(bool)> callback);

  // The calls of the game server.
  engine::Routine GetVersion(std::shared_ptr<ResponseData> responseData);
  engine::Routine CreateUserProfile(std::shared_ptr<ResponseData> responseData);
  engine::Routine SetName(std::string Name);
  engine::Routine SetHighScore(int Score);
  engine::Routine GetHighScore(PostToServerCallback Callback);
  engine::Routine GetSettingsMD5(std::shared_ptr<ResponseData> responseData);
  engine::Routine GetSettingsFile(std::string FileName, std::shared_ptr<ResponseData> responseData);
  engine::Routine GetLevelPacksSettingsMD5(std::shared_ptr<ResponseData> responseData);
  engine::Routine GetLevelPackSettingsFile(std::string Filename, int PackID, std::shared_ptr<ResponseData> responseData);
  engine::Routine GetLocaleMD5(std::string Locale, std::shared_ptr<ResponseData> responseData);
  engine::Routine GetLocaleFile(std::string Locale, std::shared_ptr<ResponseData> responseData);

  // Takes a token answer: the whole text becomes Token; the payload's "exp" sets TokenEndTime,
  // which stays as it was when the payload cannot be read.
  void TakeToken(const std::string& token);
  // Whether Token can be sent now (held, with an end time still ahead).
  bool HasValidToken() const;

  // How many requests were asked for in this run (each logged "GetRequest " + uri as it starts).
  int RequestsAsked() const { return requests_asked_; }

 private:
  std::shared_ptr<engine::WebRequest> Prepare(std::shared_ptr<engine::WebRequest> request, float timeout, bool isSendToken);
  void ReportNoServer();
  bool ServerUnreachable() const;
  void MarkUnreachable();
  double unreachable_until_ = -1;
  int requests_asked_ = 0;
  bool reported_no_server_ = false;
};

}  // namespace Brannoc
