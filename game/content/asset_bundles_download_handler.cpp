#include "game/content/asset_bundles_download_handler.h"

#include "engine/assets/bundle_cache.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "game/content/assets_manager.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AssetBundlesDownloadHandler) {
  r.Field("BundleNamesToLoad", &AssetBundlesDownloadHandler::BundleNamesToLoad);
}

engine::Routine AssetBundlesDownloadHandler::LoadBundlesFromCache(
    std::function<void(const std::string&, std::shared_ptr<engine::AssetBundle>)> addABCallback) {
  engine::BundleCache cache = engine::BundleCache::ForApp();
  const std::vector<std::string> names = BundleNamesToLoad;
  for (const std::string& name : names) {
    const std::vector<std::string> versions = cache.CachedVersions(name);
    if (versions.empty()) {
      engine::Log::Error("No cached version: " + name);
      continue;
    }
    // The bundle server's text manifest would name the current version; with no bundle server in
    // this build, the newest cached version is the one restored.
    const std::string hash = versions.front();
    std::shared_ptr<engine::AssetBundle> bundle = cache.Load(name, hash);
    if (!bundle) {
      engine::Log::Error("Unable to load bundle " + name + " from cache. It is null :(");
      continue;
    }
    if (addABCallback) addABCallback(name, bundle);
    engine::Log::Warning("Loaded from cache bundle: " + name + ", " + hash);
    cache.DeleteOtherVersions(name, hash);
  }
  co_return;
}

}  // namespace Brannoc
