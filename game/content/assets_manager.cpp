/*
 * Gives the game one place to ask for templates, sprites, textures and bundles, and passes the
 * work to two companion components. One holds the loaded bundles and answers the asset lookups;
 * the other downloads bundles and restores them from the cache. InitializeRoutine has to run
 * first, since it fills in whichever companion is not set yet, and until then lookups give null or
 * false. Restored bundles enter through AddNewBundle, so the same lookups find them as find the
 * package's own.
 */
#include "game/content/assets_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AssetsManager) {
  r.Field("StreamingAssetsHandler", &AssetsManager::StreamingAssetsHandler);
  r.Field("BundlesDownloadHandler", &AssetsManager::BundlesDownloadHandler);
  r.Field("BundleServerUrl", &AssetsManager::BundleServerUrl);
}

// Companions already set through the registered fields are kept. The back reference and the
// remembered names must be in place before LoadBundlesFromCache, which works through those names.
// The package's bundles are awaited first, so the cache is read only after that load has ended.
engine::Routine AssetsManager::InitializeRoutine(bool IsServerAnswering) {
  if (!StreamingAssetsHandler) StreamingAssetsHandler = GetObject().AddComponent<Brannoc::StreamingAssetsHandler>();
  if (!BundlesDownloadHandler) BundlesDownloadHandler = GetObject().AddComponent<AssetBundlesDownloadHandler>();
  BundlesDownloadHandler->AssetsManager = this;
  BundlesDownloadHandler->RestoreRememberedNames();
  co_await StreamingAssetsHandler->LoadStreamingAssets();
  if (BundlesDownloadHandler)
    co_await BundlesDownloadHandler->LoadBundlesFromCache(
        [this](const std::string& name, std::shared_ptr<engine::AssetBundle> bundle) { AddNewBundle(name, std::move(bundle)); },
        IsServerAnswering);
}

// BundleServerUrl wins over the game server's address. The empty check must come before back(),
// which is undefined on an empty string. For example, "host" and "host/" both give
// "host/AssetBundles/Linux/" on desktop Linux.
std::string AssetsManager::BundleServerBase() const {
  std::string address = BundleServerUrl;
  if (address.empty() && Game::Exist())
    if (const ServerManager* server = Game::Instance()->ServerManager.Get()) address = server->ServerUrl;
  if (address.empty()) return {};
  if (address.back() != '/') address += '/';
  return address + "AssetBundles/" + GetPlatform() + "/";
}

std::vector<std::string> AssetsManager::MissingBundles(const CommonTypes::TextList* LevelPackBundles) const {
  std::vector<std::string> missing;
  if (!LevelPackBundles) return missing;
  // With "a" loaded, the list a, b, b, c gives b, c. Absent names are passed over.
  for (const CommonTypes::Text& name : *LevelPackBundles)
    if (name && !HasAssetBundleDownloaded(*name) && std::find(missing.begin(), missing.end(), *name) == missing.end())
      missing.push_back(*name);
  return missing;
}

void AssetsManager::LoadNewBundles(std::vector<std::string> BundlesNamesList, std::function<void()> onDownloadComplete) {
  downloadRoutine_ = StartRoutine(LoadNewBundlesRoutine(std::move(BundlesNamesList), std::move(onDownloadComplete)));
}

engine::Routine AssetsManager::LoadNewBundlesRoutine(std::vector<std::string> names, std::function<void()> onDownloadComplete) {
  if (!BundlesDownloadHandler) co_return;
  co_await BundlesDownloadHandler->LoadManyBundles(std::move(names), std::move(onDownloadComplete));
}

// The handler stops its own routines, but the routine waiting on them was started on this
// component, so it is stopped here separately. The result is the handler's answer alone.
bool AssetsManager::StopLoadBundles() {
  const bool stopped = BundlesDownloadHandler && BundlesDownloadHandler->StopLoadBundles();
  StopRoutine(downloadRoutine_);
  return stopped;
}

std::shared_ptr<engine::Template> AssetsManager::GetGeneralTemplate(const std::string& assetName) {
  if (!StreamingAssetsHandler) return nullptr;
  return StreamingAssetsHandler->GetAssetFromBundle<engine::Template>(GENERAL_BUNDLE, assetName);
}

void AssetsManager::PreloadGeneralTemplates(const std::vector<std::string>& assetNames) {
  if (!StreamingAssetsHandler) return;
  for (const std::string& name : assetNames) StreamingAssetsHandler->PreloadFromBundle(GENERAL_BUNDLE, name, typeid(engine::Template));
}

std::shared_ptr<engine::Sprite> AssetsManager::GetSprite(const std::string& assetName) {
  if (!StreamingAssetsHandler) return nullptr;
  return StreamingAssetsHandler->GetAssetFromBundle<engine::Sprite>(GENERAL_BUNDLE, assetName);
}

std::shared_ptr<engine::Texture> AssetsManager::GetHeroSkin(const std::string& Name) {
  if (!StreamingAssetsHandler) return nullptr;
  return StreamingAssetsHandler->GetAssetFromBundle<engine::Texture>(SKINS_BUNDLE, Name);
}

// The names are taken by value because the routine can outlive the caller's strings. The inner
// callback may write to result by reference, as result lives in this routine's frame until the
// wait ends.
engine::Routine AssetsManager::GetObstacleAsync(std::string obID, std::string bundleName,
                                                std::function<void(std::shared_ptr<engine::Template>)> ReturnCallback) {
  if (!StreamingAssetsHandler) {
    if (ReturnCallback) ReturnCallback(nullptr);
    co_return;
  }
  std::shared_ptr<engine::Template> result;
  co_await StreamingAssetsHandler->GetAssetFromBundleAsync(bundleName, obID, typeid(engine::Template),
                                                           [&result](std::shared_ptr<void> asset) {
                                                             // The cast is unchecked and relies on the
                                                             // typeid(engine::Template) passed with the request.
                                                             result = std::static_pointer_cast<engine::Template>(asset);
                                                           });
  if (ReturnCallback) ReturnCallback(result);
}

engine::Routine AssetsManager::LoadBundleAsync(std::string bundleName) {
  if (!StreamingAssetsHandler) co_return;
  co_await StreamingAssetsHandler->LoadBundleFromFileOnDiskAsync(bundleName);
}

std::optional<std::vector<std::string>> AssetsManager::GetAllAssetsInBundle(const std::string& BundleName) const {
  if (!StreamingAssetsHandler) return std::nullopt;
  return StreamingAssetsHandler->GetAllAssetsInBundle(BundleName);
}

// Tells whether the bundle is loaded now; one that merely lies in the download cache does not
// count.
bool AssetsManager::HasAssetBundleDownloaded(const std::string& bundleName) const {
  return StreamingAssetsHandler && StreamingAssetsHandler->HasLoadedBundle(bundleName);
}

// An empty list gives true here, while CanPlayPack refuses one.
bool AssetsManager::HaveBundles(const std::vector<std::string>& BundlesList) const {
  for (const std::string& name : BundlesList)
    if (!HasAssetBundleDownloaded(name)) return false;
  return true;
}

bool AssetsManager::CanPlayPack(const CommonTypes::TextList* LevelPackBundles) const {
  if (!LevelPackBundles || LevelPackBundles->Empty()) {
    engine::Log::Error("No BundleNames in a Pack!");
    return false;
  }
  for (const CommonTypes::Text& name : *LevelPackBundles)
    if (!name || !HasAssetBundleDownloaded(*name)) return false;
  return true;
}

void AssetsManager::AddNewBundle(const std::string& assetName, std::shared_ptr<engine::AssetBundle> assetBundle) {
  if (StreamingAssetsHandler) StreamingAssetsHandler->AddBundle(assetName, std::move(assetBundle));
}

// Android is tested first because its compilers define __linux__ as well.
std::string AssetsManager::GetPlatform() {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__linux__)
  return "Linux";
#else
  return "iOS";
#endif
}

}  // namespace Brannoc
