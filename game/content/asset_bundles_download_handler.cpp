/*
 * Downloads asset bundles from the bundle server and brings earlier ones back at start-up. At
 * start the remembered names are merged into BundleNamesToLoad, and their bundles are loaded from
 * the cache or fetched when the server names another version. Later, LoadManyBundles runs
 * LoadAssetBundle for one name after another: it makes sure the platform manifest was tried, asks
 * for the size with a HEAD request, downloads under the manifest's hash and hands the bundle to
 * AssetsManager. The static manifest is shared between instances, while the stop count and the
 * loading flag tie the routines to StopLoadBundles.
 */
#include "game/content/asset_bundles_download_handler.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/assets/asset_requests.h"
#include "engine/assets/bundle_cache.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/platform/preferences.h"
#include "engine/platform/web_request.h"
#include "engine/scene/field_codec.h"
#include "game/content/assets_manager.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"

namespace Brannoc {

namespace Log = engine::Log;

BRANNOC_REGISTER_COMPONENT(AssetBundlesDownloadHandler) {
  r.Field("BundleNamesToLoad", &AssetBundlesDownloadHandler::BundleNamesToLoad);
}

namespace {
// Every download of a bundle may take this long (a bundle is a few megabytes at most).
constexpr float kBundleTimeoutSeconds = 60.0f;

// Cuts the text at commas and keeps the pieces that are valid bundle names. For "a,b" the pieces
// start at 0 and 2; the last has no comma, so its end becomes the size 3, start becomes 4 and the
// loop ends.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    if (engine::IsValidBundleName(name)) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

ServerManager* Server() { return Game::Exist() ? Game::Instance()->ServerManager.Get() : nullptr; }
}  // namespace

std::string AssetBundlesDownloadHandler::Base() const {
  return AssetsManager ? AssetsManager->BundleServerBase() : std::string();
}

void AssetBundlesDownloadHandler::Prepare(engine::WebRequest& request, float timeout) const {
  request.SetTimeout(timeout);
  if (ServerManager* server = Server()) {
    if (server->ServerKind == ServerType::LOCAL && !server->ServerCaFile.empty()) request.SetExtraCaFile(server->ServerCaFile);
    request.SetHeader("SettingsVersion", std::to_string(server->Version));
  }
}

void AssetBundlesDownloadHandler::TrustServerForDownloads() const {
  // The engine's bundle downloads go through the app's client, which takes no authority per
  // request: the development server's authority is added to the client's roots.
  ServerManager* server = Server();
  if (!server || server->ServerKind != ServerType::LOCAL || server->ServerCaFile.empty()) return;
  auto* web = engine::Host::Current().GetSystem<engine::WebRequestSystem>();
  if (web && web->Client().ExtraCaFile().empty()) web->Client().SetExtraCaFile(server->ServerCaFile);
}

void AssetBundlesDownloadHandler::RestoreRememberedNames() {
  for (std::string& name : SplitNames(engine::Preferences::GetString(DOWNLOADED_BUNDLES)))
    if (std::find(BundleNamesToLoad.begin(), BundleNamesToLoad.end(), name) == BundleNamesToLoad.end())
      BundleNamesToLoad.push_back(std::move(name));
}

// Rewrites the whole preference, so pieces that SplitNames rejected drop out when a new name is
// added. A name already listed returns before any write.
void AssetBundlesDownloadHandler::Remember(const std::string& bundleName) const {
  std::vector<std::string> names = SplitNames(engine::Preferences::GetString(DOWNLOADED_BUNDLES));
  if (std::find(names.begin(), names.end(), bundleName) != names.end()) return;
  names.push_back(bundleName);
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  engine::Preferences::SetString(DOWNLOADED_BUNDLES, joined);
  if (!engine::Preferences::Save()) Log::Error("The downloaded bundle " + bundleName + " is not remembered for the next start");
}

// A server whose HEAD size is smaller than the bundle must not show the dialog past 100 %.
void AssetBundlesDownloadHandler::Report(float progress) { downloadProgressEvent.Invoke(std::clamp(progress, 0.0f, 1.0f)); }

engine::Routine AssetBundlesDownloadHandler::LoadBundlesFromCache(
    std::function<void(const std::string&, std::shared_ptr<engine::AssetBundle>)> addABCallback, bool askServer) {
  engine::BundleCache cache = engine::BundleCache::ForApp();
  // The loop waits between names, so it walks a copy: a change to BundleNamesToLoad during a wait
  // cannot invalidate the iteration.
  const std::vector<std::string> names = BundleNamesToLoad;
  const std::string base = Base();
  for (const std::string& name : names) {
    if (!engine::IsValidBundleName(name)) {
      Log::Error("No cached version: " + name);
      continue;
    }
    const std::vector<std::string> versions = cache.CachedVersions(name);
    if (versions.empty()) {
      Log::Error("No cached version: " + name);
      continue;
    }
    std::string hash = versions.front();
    if (askServer && !base.empty()) {
      auto manifest = engine::WebRequest::Get(base + name + ".manifest");
      Prepare(*manifest, ServerManager::WaitSeconds);
      // Caps the body at 1 << 20 = 1,048,576 bytes; only the hash is read from it.
      manifest->SetMaxBodyBytes(int64_t(1) << 20);
      manifest->Send();
      co_await manifest->Wait();
      const std::string named = manifest->Succeeded() ? engine::HashFromTextManifest(manifest->Body()) : std::string();
      if (engine::IsValidBundleHash(named)) hash = named;
    }
    std::shared_ptr<engine::AssetBundle> bundle;
    if (cache.IsCached(name, hash)) {
      bundle = cache.Load(name, hash);
    } else {
      // The server has a version this device has not cached yet: fetched now, and checked to be
      // that version; when that fails the newest cached one is used.
      TrustServerForDownloads();
      auto download = engine::BundleDownload::Start(base + name, name, hash, kBundleTimeoutSeconds);
      co_await download->Wait();
      bundle = download->Bundle();
      if (!bundle) {
        Log::Warning("The version " + hash + " of bundle " + name + " could not be fetched (" + download->Error() +
                     "); the cached version " + versions.front() + " is used");
        // The hash must follow the bundle back to the cached version: MarkUsed and
        // DeleteOtherVersions below act on it, and the old value would have them keep a version
        // that was not loaded and delete the one in use.
        hash = versions.front();
        bundle = cache.Load(name, hash);
      }
    }
    // Leaves before the clean-up below, so a failed load deletes no cached version.
    if (!bundle) {
      Log::Error("Unable to load bundle " + name + " from cache. It is null :(");
      continue;
    }
    if (addABCallback) addABCallback(name, bundle);
    Log::Warning("Loaded from cache bundle: " + name + ", " + hash);
    cache.MarkUsed(name, hash);
    cache.DeleteOtherVersions(name, hash);
  }
}

// Does nothing once a manifest is held, and returns without one on failure, so a caller must test
// manifest_ afterwards. LoadAssetBundle then goes on with an empty hash.
engine::Routine AssetBundlesDownloadHandler::LoadManifest() {
  if (manifest_ || Base().empty()) co_return;
  const std::string platform = Brannoc::AssetsManager::GetPlatform();
  const std::string address = Base() + platform;
  Log::Info("Downloading bundles manifest = " + platform);
  TrustServerForDownloads();
  currentRequest_ = engine::BundleDownload::Start(address, platform, {}, ServerManager::WaitSeconds);
  // The local pointer keeps the download alive through the wait, even if StopLoadBundles clears
  // currentRequest_ meanwhile.
  std::shared_ptr<engine::BundleDownload> request = currentRequest_;
  co_await request->Wait();
  currentRequest_ = nullptr;
  if (request->IsNetworkError() || request->IsHttpError() || request->Result() == engine::WebResult::ABORTED) {
    Log::Warning("Error loading manifest. Error = " + request->Error());
    co_return;
  }
  std::shared_ptr<engine::AssetBundle> bundle = request->Bundle();
  if (!bundle) {
    Log::Warning("Unable to load manifest from: " + address);
    co_return;
  }
  std::shared_ptr<engine::BundleManifest> manifest =
      bundle->Contains(engine::BundleManifest::kAssetName) ? bundle->Load<engine::BundleManifest>(engine::BundleManifest::kAssetName) : nullptr;
  if (!manifest) {
    Log::Warning("Unable to load bundle manifest from: " + address);
    co_return;
  }
  manifest_ = manifest;
  if (AssetsManager && !AssetsManager->HasAssetBundleDownloaded(platform)) {
    AssetsManager->AddNewBundle(platform, bundle);
    Log::Info("Downloading manifest " + platform + " was successful");
  }
  co_await engine::NextFrame();
}

// The early returns come before isLoadingBundles_ is set and call no completion, so
// LoadManyBundles moves straight on to its next name.
engine::Routine AssetBundlesDownloadHandler::LoadAssetBundle(std::string bundleName, std::function<void()> onDownloadComplete) {
  if (AssetsManager && AssetsManager->HasAssetBundleDownloaded(bundleName)) co_return;
  if (!engine::IsValidBundleName(bundleName)) {
    Log::Error("Error loading bundle. Error = \"" + bundleName + "\" is not a bundle name");
    co_return;
  }
  if (Base().empty()) {
    Log::Warning("Error loading bundle. Error = no bundle server is known (" + bundleName + ")");
    co_return;
  }
  isLoadingBundles_ = true;
  // This routine may run under another component, as it does for AssetsManager, where this
  // component's StopAllRoutines does not reach it. A changed count after a wait is then how it
  // learns of a stop. It leaves without touching the members, which StopLoadBundles has reset and
  // a newer load may already use.
  const uint64_t stops = stops_;
  co_await LoadManifest();
  if (stops != stops_) co_return;
  const std::string address = Base() + bundleName;
  Log::Info("Downloading bundle = " + bundleName);

  uint32_t size = 0;
  currentHead_ = engine::WebRequest::Head(address);
  Prepare(*currentHead_, ServerManager::WaitSeconds);
  currentHead_->Send();
  std::shared_ptr<engine::WebRequest> head = currentHead_;
  co_await head->Wait();
  if (stops != stops_) co_return;
  currentHead_ = nullptr;
  if (head->Succeeded()) {
    const std::string length = head->ResponseHeader("Content-Length");
    uint32_t parsed = 0;
    auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), parsed);
    // The number must fill the whole header and fit 32 bits: "123abc" or "5000000000" leaves size
    // at 0, which stands for unknown, and the download goes on without progress reports.
    if (!length.empty() && ec == std::errc() && end == length.data() + length.size()) size = parsed;
  } else {
    Log::Warning("Error While Getting Length: " + head->Error());
  }

  // An empty hash is allowed: a bundle that arrives is still used in this run, but not remembered
  // below.
  const std::string hash = manifest_ ? manifest_->Hash(bundleName) : std::string();
  TrustServerForDownloads();
  currentRequest_ = engine::BundleDownload::Start(address, bundleName, hash, kBundleTimeoutSeconds);
  std::shared_ptr<engine::BundleDownload> download = currentRequest_;
  // Progress is polled once a frame only when someone listens and the size is known, which also
  // keeps the division from a zero size. With a size of 200 and 50 bytes received, 0.25 is
  // reported.
  if (downloadProgressEvent.Empty() || size == 0) {
    co_await download->Wait();
  } else {
    while (!download->IsDone()) {
      Report(static_cast<float>(download->DownloadedBytes()) / static_cast<float>(size));
      co_await engine::NextFrame();
    }
    // A delivered bundle ends on exactly 1, even when the HEAD size differs from the bytes
    // received; a failed one ends on the fraction it reached.
    Report(download->Bundle() ? 1.0f : static_cast<float>(download->DownloadedBytes()) / static_cast<float>(size));
  }
  if (stops != stops_) co_return;
  currentRequest_ = nullptr;
  if (download->Result() == engine::WebResult::SUCCESS) {
    if (std::shared_ptr<engine::AssetBundle> bundle = download->Bundle()) {
      if (AssetsManager) AssetsManager->AddNewBundle(bundleName, bundle);
      Log::Warning("Downloaded " + bundleName + " size of " + std::to_string(size));
      // Only a cached version can be restored at the next start.
      if (!hash.empty()) Remember(bundleName);
    } else {
      Log::Error("Unable to download bundle " + bundleName + " from " + address + ": " + download->Error());
    }
    if (onDownloadComplete) onDownloadComplete();
  } else {
    Log::Warning("Error loading bundle. Error = " + download->Error());
  }
  // Reached after success and failure alike; the wait in LoadManyBundles depends on it.
  isLoadingBundles_ = false;
}

// Runs the names strictly in turn. The inner calls get a null completion, so the given one is
// called once, at the end, even if single bundles failed; an empty list calls it at once.
engine::Routine AssetBundlesDownloadHandler::LoadManyBundles(std::vector<std::string> bundleNames, std::function<void()> onDownloadComplete) {
  const uint64_t stops = stops_;
  for (const std::string& name : bundleNames) {
    co_await LoadAssetBundle(name, nullptr);
    while (isLoadingBundles_ && stops == stops_) co_await engine::NextFrame();
    if (stops != stops_) co_return;  // stopped: the rest is not loaded and nothing is called
  }
  if (onDownloadComplete) onDownloadComplete();
}

bool AssetBundlesDownloadHandler::StopLoadBundles() {
  if (!isLoadingBundles_) return false;
  // The count goes up before the aborts, so a routine that wakes from an aborted request already
  // sees the stop.
  ++stops_;
  StopAllRoutines();
  if (currentHead_) currentHead_->Abort();
  if (currentRequest_) currentRequest_->Abort();
  currentHead_ = nullptr;
  currentRequest_ = nullptr;
  isLoadingBundles_ = false;
  Log::Info("The bundle download was stopped");
  return true;
}

}  // namespace Brannoc
