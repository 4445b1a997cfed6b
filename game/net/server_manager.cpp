#include "game/net/server_manager.h"

#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/platform/web_request.h"
#include "engine/scene/field_codec.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ServerManager) {
  r.Field("Version", &ServerManager::Version);
  r.Field("ServerUrl", &ServerManager::ServerUrl);
}

void ServerManager::Init() {
  if (ServerKind == ServerType::LOCAL) {
    ServerUrl = "https://127.0.0.1:44381/api/";
  } else {
    std::string base = engine::Runtime::Exists() ? engine::Runtime::Current().Config().Server : std::string();
    if (!base.empty() && base.back() != '/') base += '/';
    ServerUrl = base;
  }
}

void ServerManager::ReportNoServer() {
  if (reported_no_server_) return;
  reported_no_server_ = true;
  engine::Log::Warning(HasServer() ? "The game-server client is not built yet; playing offline"
                                   : "No game server is configured; playing offline");
}

engine::Routine ServerManager::GetRequest(std::string uri, std::string fileName, bool isSendToken, GetFromServerCallback callback,
                                          std::shared_ptr<ResponseData> responseData) {
  ++requests_asked_;
  engine::Log::Info("GetRequest " + uri);
  ReportNoServer();
  if (callback) callback(std::nullopt, std::nullopt);
  else if (responseData) responseData->isNetworkError = true;
  co_return;
}

engine::Routine ServerManager::PostRequest(std::string uri, std::optional<std::string> json, bool isSendToken,
                                           PostToServerCallback callback, std::shared_ptr<ResponseData> responseData) {
  ++requests_asked_;
  ReportNoServer();
  if (callback) callback(std::nullopt);
  else if (responseData) responseData->isNetworkError = true;
  co_return;
}

engine::Routine ServerManager::Ping(std::function<void(bool)> callback) {
  if (!callback) co_return;
  ReportNoServer();
  callback(false);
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
  co_await GetRequest("UserProfile/SetHighScore/" + std::to_string(Score), "", true, nullptr, std::make_shared<ResponseData>());
}

}  // namespace Brannoc
