// ServerManager: the game's client of its game server.
//
//   auto response = std::make_shared<ResponseData>();
//   co_await server->GetVersion(response);               // read response after the routine ends
//   server->StartRoutine(server->Ping([](bool online) { ... }));
//
// The request layer (HTTPS, token, endpoints) comes with the game server. Until then no request
// leaves the game: every request ends at once as a network failure (absent text, isNetworkError),
// which callers treat as "offline", and Ping answers false. The first one in a run logs the
// warning "No game server is configured; playing offline" (or, with a --server address,
// "The game-server client is not built yet; playing offline").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "game/net/response_data.h"

namespace Brannoc {

enum class ServerType : int32_t { LOCAL = 0, REMOTE = 1 };

class ServerManager : public engine::Component {
  BRANNOC_COMPONENT(ServerManager)
 public:
  using GetFromServerCallback = std::function<void(std::optional<std::string> dataString, std::optional<std::string> name)>;
  using PostToServerCallback = std::function<void(std::optional<std::string> dataString)>;

  static constexpr float WaitSeconds = 3.0f;      // request time-out
  static constexpr float PingWaitSeconds = 1.0f;  // connectivity probe time-out

  int32_t Version = 1;  // the settings version this build expects
  // Which base address to use ("Type"; the name is taken by the component's type information).
  ServerType ServerKind = ServerType::REMOTE;
  std::string ServerUrl;  // the base address in use, ending in "/api/"; empty: no server
  std::string Token;

  // Sets ServerUrl from ServerKind (REMOTE: the --server address of the command line).
  void Init();
  bool HasServer() const { return !ServerUrl.empty(); }

  engine::Routine GetRequest(std::string uri, std::string fileName, bool isSendToken, GetFromServerCallback callback,
                             std::shared_ptr<ResponseData> responseData);
  engine::Routine PostRequest(std::string uri, std::optional<std::string> json, bool isSendToken, PostToServerCallback callback,
                              std::shared_ptr<ResponseData> responseData);
  // Calls back true when the internet answers, false on a network failure; nothing without a callback.
  engine::Routine Ping(std::function<void(bool)> callback);

  engine::Routine GetVersion(std::shared_ptr<ResponseData> responseData);
  engine::Routine CreateUserProfile(std::shared_ptr<ResponseData> responseData);
  engine::Routine SetName(std::string Name);
  engine::Routine SetHighScore(int Score);

  // How many requests were asked for in this run (each logged "GetRequest " + uri as it starts).
  int RequestsAsked() const { return requests_asked_; }

 private:
  void ReportNoServer();
  int requests_asked_ = 0;
  bool reported_no_server_ = false;
};

}  // namespace Brannoc
