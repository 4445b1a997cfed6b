/*
 * Keeps open asset bundles in one table keyed by bundle name and hands out assets from them.
 * Bundles enter the table through AddBundle, either after an awaited load from the package folder
 * or on first demand, when an asset is asked for and BundleOrLoad opens the file at once. Asset
 * requests go through the same steps: get the bundle, settle the stored name, check that it is
 * there, then load. Entries stay until OnDestroy unloads and drops them.
 */
#include "game/content/streaming_assets_handler.h"

#include <filesystem>

#include "engine/assets/asset_requests.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/template.h"
#include "game/content/config_manager.h"
#include "game/core/game.h"

namespace Brannoc {

namespace Log = engine::Log;

BRANNOC_REGISTER_COMPONENT(StreamingAssetsHandler) {}

// Joins the name in unchecked, so the loaders here test IsPlainName first: "general" gives
// <PackageDir>/assets/general, while a name with a separator could point to another folder.
std::string StreamingAssetsHandler::PackageBundlePath(const std::string& bundleName) {
  return engine::Application::PackageDir() + "/assets/" + bundleName;
}

namespace {
// A bundle name is a file name in the package's assets folder; any other names no bundle.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "." && name != "..";
}
}  // namespace

engine::Routine StreamingAssetsHandler::LoadStreamingAssets() {
  // Exist is asked first because Instance would create a Game when none is registered.
  const ConfigManager* config = Game::Exist() ? Game::Instance()->ConfigManager.Get() : nullptr;
  if (!config || !config->ResSettingsInfo || !config->ResSettingsInfo->BundlesList) {
    Log::Error("ERROR loading packList!");
    co_return;
  }
  // A copy: the list may be replaced while the loads wait.
  std::vector<std::string> names;
  // Entries without a value are skipped.
  for (const CommonTypes::Text& name : *config->ResSettingsInfo->BundlesList)
    if (name) names.push_back(*name);
  // Each load is awaited before the next starts, so bundles are added in list order; one that
  // fails to load does not stop the rest.
  for (const std::string& name : names) co_await LoadBundleFromFileOnDiskAsync(name);
}

// The name is taken by value because the routine still uses it after suspending, when a caller's
// string may be gone.
engine::Routine StreamingAssetsHandler::LoadBundleFromFileOnDiskAsync(std::string bundleName) {
  if (HasLoadedBundle(bundleName)) co_return;
  std::shared_ptr<engine::BundleRequest> request =
      IsPlainName(bundleName) ? engine::AssetBundle::LoadFromFileAsync(PackageBundlePath(bundleName), bundleName) : nullptr;
  if (!request) {
    Log::Error("Unable to async load (from a file on disk) bundle with name: " + bundleName);
    co_return;
  }
  co_await request->Wait();
  if (std::shared_ptr<engine::AssetBundle> bundle = request->Bundle()) {
    // Another load of the same name may have finished while this one waited.
    if (HasLoadedBundle(bundleName)) co_return;
    AddBundle(bundleName, bundle);
    Log::Info(bundleName + " added from Streaming Assets");
  }
}

// `assetName` is the bundle's name, the key of the table.
void StreamingAssetsHandler::AddBundle(const std::string& assetName, std::shared_ptr<engine::AssetBundle> assetBundle) {
  if (LoadedBundles.count(assetName)) {
    Log::Error("Asset with the name " + assetName + " has already been loaded");
    return;
  }
  LoadedBundles[assetName] = std::move(assetBundle);
}

bool StreamingAssetsHandler::HasLoadedBundle(const std::string& bundleName) const { return LoadedBundles.count(bundleName) > 0; }

std::optional<std::vector<std::string>> StreamingAssetsHandler::GetAllAssetsInBundle(const std::string& BundleName) const {
  auto it = LoadedBundles.find(BundleName);
  // An entry holding a null bundle gives nullopt too, whereas an open bundle with no assets gives
  // an empty list.
  if (it == LoadedBundles.end() || !it->second) return std::nullopt;
  return it->second->AssetNames();
}

// The exact name wins. With only "ui_game_over.json" stored, "ui_game_over" resolves to it; when
// neither form exists the name comes back unchanged, so callers still have to test Contains.
std::string StreamingAssetsHandler::ResolveAssetName(const engine::AssetBundle& bundle, const std::string& assetName) {
  if (bundle.Contains(assetName)) return assetName;
  if (bundle.Contains(assetName + ".json")) return assetName + ".json";
  return assetName;
}

// Blocks while the file is read. A failure leaves no entry, so the next request for that name
// tries the file again.
std::shared_ptr<engine::AssetBundle> StreamingAssetsHandler::BundleOrLoad(const std::string& bundleName) {
  auto it = LoadedBundles.find(bundleName);
  if (it != LoadedBundles.end() && it->second) return it->second;
  std::shared_ptr<engine::AssetBundle> bundle;
  if (IsPlainName(bundleName)) bundle = engine::AssetBundle::LoadFromFile(PackageBundlePath(bundleName), bundleName);
  if (bundle) AddBundle(bundleName, bundle);
  else Log::Error("Unable to load bundle with name: " + bundleName);
  return bundle;
}

// `type` has to match the T that GetAssetFromBundle casts the untyped result to, since a static
// cast checks nothing.
std::shared_ptr<void> StreamingAssetsHandler::GetAssetErased(const std::string& bundleName, const std::string& assetName, std::type_index type) {
  if (bundleName.empty() || assetName.empty()) {
    Log::Error("bundleName or assetName is null");
    return nullptr;
  }
  std::shared_ptr<engine::AssetBundle> bundle = BundleOrLoad(bundleName);
  if (!bundle) {
    Log::Error("Unable to get asset = " + assetName + " from bundle = " + bundleName + ", because the bundle is NULL");
    return nullptr;
  }
  const std::string stored = ResolveAssetName(*bundle, assetName);
  if (!bundle->Contains(stored)) {
    Log::Error("Asset with name = " + assetName + " in bundle = " + bundleName + " is NULL!");
    return nullptr;
  }
  return bundle->LoadErased(stored, type);
}

void StreamingAssetsHandler::PreloadFromBundle(const std::string& bundleName, const std::string& assetName, std::type_index type) {
  if (assetName.empty()) return;
  // A bundle of the package is opened as asking for the asset would open it; one that is not
  // there is left for that to report.
  if (!HasLoadedBundle(bundleName) && (!IsPlainName(bundleName) || !std::filesystem::exists(PackageBundlePath(bundleName)))) return;
  std::shared_ptr<engine::AssetBundle> bundle = BundleOrLoad(bundleName);
  if (!bundle) return;
  const std::string stored = ResolveAssetName(*bundle, assetName);
  if (bundle->Contains(stored)) (void)bundle->Preload(stored, type);
}

// Only the asset load is asynchronous; a bundle not yet in the table is opened synchronously
// before the first suspension.
engine::Routine StreamingAssetsHandler::GetAssetFromBundleAsync(std::string bundleName, std::string assetName, std::type_index type,
                                                                std::function<void(std::shared_ptr<void>)> ReturnCallback) {
  // Capturing by reference holds across the wait because the callback parameter lives in the
  // routine's own frame. An empty callback is allowed, and each path calls `give` once before
  // ending.
  auto give = [&ReturnCallback](std::shared_ptr<void> asset) {
    if (ReturnCallback) ReturnCallback(std::move(asset));
  };
  if (bundleName.empty() || assetName.empty()) {
    Log::Error("bundleName or assetName is null");
    give(nullptr);
    co_return;
  }
  std::shared_ptr<engine::AssetBundle> bundle = BundleOrLoad(bundleName);
  const std::string prefix = "Unable to async load asset with name: " + assetName + " in bundle = " + bundleName;
  if (!bundle) {
    Log::Error(prefix + ", because the bundle is NULL");
    give(nullptr);
    co_return;
  }
  const std::string stored = ResolveAssetName(*bundle, assetName);
  if (!bundle->Contains(stored)) {
    Log::Error("Asset with name = " + assetName + " in bundle = " + bundleName + " is NULL!");
    Log::Error(prefix + ", because the bundle is NULL");
    give(nullptr);
    co_return;
  }
  std::shared_ptr<engine::AssetRequest> request = bundle->LoadErasedAsync(stored, type);
  if (!request) {
    Log::Error(prefix);
    Log::Error(prefix + ", because the bundle is NULL");
    give(nullptr);
    co_return;
  }
  co_await request->Wait();
  give(request->Asset());
}

void StreamingAssetsHandler::OnDestroy() {
  // Unload is called explicitly because a routine still waiting may share ownership of a bundle,
  // so clearing the table alone might not release it.
  for (auto& [name, bundle] : LoadedBundles)
    if (bundle) bundle->Unload();
  LoadedBundles.clear();
}

}  // namespace Brannoc
