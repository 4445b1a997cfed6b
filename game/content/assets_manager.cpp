#include "game/content/assets_manager.h"

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AssetsManager) {
  r.Field("StreamingAssetsHandler", &AssetsManager::StreamingAssetsHandler);
  r.Field("BundlesDownloadHandler", &AssetsManager::BundlesDownloadHandler);
}

engine::Routine AssetsManager::InitializeRoutine() {
  if (!StreamingAssetsHandler) StreamingAssetsHandler = GetObject().AddComponent<Brannoc::StreamingAssetsHandler>();
  if (!BundlesDownloadHandler) BundlesDownloadHandler = GetObject().AddComponent<AssetBundlesDownloadHandler>();
  BundlesDownloadHandler->AssetsManager = this;
  co_await StreamingAssetsHandler->LoadStreamingAssets();
  if (BundlesDownloadHandler)
    co_await BundlesDownloadHandler->LoadBundlesFromCache(
        [this](const std::string& name, std::shared_ptr<engine::AssetBundle> bundle) { AddNewBundle(name, std::move(bundle)); });
}

std::shared_ptr<engine::Template> AssetsManager::GetGeneralTemplate(const std::string& assetName) {
  if (!StreamingAssetsHandler) return nullptr;
  return StreamingAssetsHandler->GetAssetFromBundle<engine::Template>(GENERAL_BUNDLE, assetName);
}

std::shared_ptr<engine::Sprite> AssetsManager::GetSprite(const std::string& assetName) {
  if (!StreamingAssetsHandler) return nullptr;
  return StreamingAssetsHandler->GetAssetFromBundle<engine::Sprite>(GENERAL_BUNDLE, assetName);
}

std::shared_ptr<engine::Texture> AssetsManager::GetHeroSkin(const std::string& Name) {
  if (!StreamingAssetsHandler) return nullptr;
  return StreamingAssetsHandler->GetAssetFromBundle<engine::Texture>(SKINS_BUNDLE, Name);
}

engine::Routine AssetsManager::GetObstacleAsync(std::string obID, std::string bundleName,
                                                std::function<void(std::shared_ptr<engine::Template>)> ReturnCallback) {
  if (!StreamingAssetsHandler) {
    if (ReturnCallback) ReturnCallback(nullptr);
    co_return;
  }
  std::shared_ptr<engine::Template> result;
  co_await StreamingAssetsHandler->GetAssetFromBundleAsync(bundleName, obID, typeid(engine::Template),
                                                           [&result](std::shared_ptr<void> asset) {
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

bool AssetsManager::HasAssetBundleDownloaded(const std::string& bundleName) const {
  return StreamingAssetsHandler && StreamingAssetsHandler->HasLoadedBundle(bundleName);
}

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

std::string AssetsManager::GetPlatform() {
#if defined(__ANDROID__)
  return "Android";
#else
  return "iOS";
#endif
}

}  // namespace Brannoc
