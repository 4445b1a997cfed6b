// StreamingAssetsHandler: the table of loaded bundles (package or downloaded, one map by name)
// and the loading of package bundles from <package>/assets/<name>.
//
//   co_await handler->LoadBundleFromFileOnDiskAsync("obstacles");
//   auto panel = handler->GetAssetFromBundle<engine::Template>("general", "ui_game_over.json");
//
// Failures are logged with their texts and give null; nothing is retried. When the component is
// destroyed every bundle is unloaded (assets already taken stay usable).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"

namespace Brannoc {

class StreamingAssetsHandler : public engine::Component {
  BRANNOC_COMPONENT(StreamingAssetsHandler)
 public:
  std::map<std::string, std::shared_ptr<engine::AssetBundle>> LoadedBundles;

  // Loads every bundle of the settings index's BundlesList from the package, one after another.
  engine::Routine LoadStreamingAssets();
  engine::Routine LoadBundleFromFileOnDiskAsync(std::string bundleName);

  // The asset of kind T, loading the bundle from the package at once when it is not loaded yet.
  // A template may be named with or without its ".json" ending.
  template <class T>
  std::shared_ptr<T> GetAssetFromBundle(const std::string& bundleName, const std::string& assetName) {
    return std::static_pointer_cast<T>(GetAssetErased(bundleName, assetName, typeid(T)));
  }
  // The same, loading the asset asynchronously; the callback receives null on every failure.
  engine::Routine GetAssetFromBundleAsync(std::string bundleName, std::string assetName, std::type_index type,
                                          std::function<void(std::shared_ptr<void>)> ReturnCallback);

  // Makes an asset now, so that asking for it later finds it made (opening its bundle from the
  // package first when that is where it comes from); quietly: nothing when the bundle or the asset
  // is missing or the asset does not load (asking for it later says why).
  void PreloadFromBundle(const std::string& bundleName, const std::string& assetName, std::type_index type);

  // Adds a loaded bundle; a name loaded already is logged as an error and keeps the old bundle.
  void AddBundle(const std::string& assetName, std::shared_ptr<engine::AssetBundle> assetBundle);
  bool HasLoadedBundle(const std::string& bundleName) const;
  // Every asset name of a loaded bundle; none when it is not loaded.
  std::optional<std::vector<std::string>> GetAllAssetsInBundle(const std::string& BundleName) const;

  // <package>/assets/<name>.
  static std::string PackageBundlePath(const std::string& bundleName);

  void OnDestroy() override;

 private:
  std::shared_ptr<void> GetAssetErased(const std::string& bundleName, const std::string& assetName, std::type_index type);
  // The bundle from the table, else loaded from the package at once (and added); null when none.
  std::shared_ptr<engine::AssetBundle> BundleOrLoad(const std::string& bundleName);
  // The stored name of `assetName` in the bundle: as given, or with ".json" added for templates.
  static std::string ResolveAssetName(const engine::AssetBundle& bundle, const std::string& assetName);
};

}  // namespace Brannoc
