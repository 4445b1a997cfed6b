// AssetBundlesDownloadHandler: bundles from the bundle server, through the engine's download cache.
//
//   StartRoutine(handler->LoadManyBundles({"pack2"}, [] { ... }));   // one after another
//   handler->downloadProgressEvent.Add(this, [](float done) { ... }); // 0..1 of the bundle in hand
//   handler->StopLoadBundles();                                      // the player cancelled
//
// Addresses: the bundle server base is AssetsManager::BundleServerBase() ("<address>AssetBundles/
// <platform>/"); the manifest bundle is base + platform name, a bundle base + its name, its text
// manifest base + name + ".manifest". A download is cached by the version hash the manifest gives,
// so the cache never holds a version under a wrong name and an identical version is not fetched
// again. Every bundle downloaded and cached is remembered (preference "DOWNLOADED_BUNDLES"), and at
// the next start BundleNamesToLoad holds those names, restored from the cache (the version the text
// manifest names when the server answers, else the newest cached one).
//
// Failures are one log line each and load nothing; the bundles loaded stay in use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class BundleDownload;
class WebRequest;
}  // namespace engine

namespace Brannoc {

class AssetsManager;

class AssetBundlesDownloadHandler : public engine::Component {
  BRANNOC_COMPONENT(AssetBundlesDownloadHandler)
 public:
  // The preference that keeps the names of the bundles downloaded and cached, joined by ",".
  static constexpr const char* DOWNLOADED_BUNDLES = "DOWNLOADED_BUNDLES";

  std::vector<std::string> BundleNamesToLoad;  // restored from the download cache at start-up
  engine::Ref<Brannoc::AssetsManager> AssetsManager;
  engine::Event<float> downloadProgressEvent;

  // Adds the remembered downloaded bundles to BundleNamesToLoad (each once).
  void RestoreRememberedNames();
  // For each name of BundleNamesToLoad: the cached bundle, handed to `addABCallback`. When
  // `askServer` is false (the server did not answer at start) the newest cached version is used
  // without a request.
  engine::Routine LoadBundlesFromCache(std::function<void(const std::string&, std::shared_ptr<engine::AssetBundle>)> addABCallback,
                                       bool askServer = true);
  // The manifest bundle of the platform, once per run (a failed load is tried again next time).
  engine::Routine LoadManifest();
  // Downloads one bundle (nothing when it is loaded already); `onDownloadComplete` only on success.
  engine::Routine LoadAssetBundle(std::string bundleName, std::function<void()> onDownloadComplete);
  // Downloads the bundles one after another, skipping failed ones, then calls `onDownloadComplete`.
  engine::Routine LoadManyBundles(std::vector<std::string> bundleNames, std::function<void()> onDownloadComplete);
  // When a download is in progress: stops this component's routines, aborts the request and
  // clears the loading state; true. Otherwise false.
  bool StopLoadBundles();

  bool IsLoadingBundles() const { return isLoadingBundles_; }
  // The manifest once loaded (shared by every instance), or null.
  static std::shared_ptr<engine::BundleManifest> Manifest() { return manifest_; }
  // Forgets the loaded manifest (a test's fresh start in the same process).
  static void ForgetManifest() { manifest_ = nullptr; }

 private:
  void Remember(const std::string& bundleName) const;
  void Report(float progress);
  std::string Base() const;
  // The time-out, certificate authority (a development server's) and version header of a request.
  void Prepare(engine::WebRequest& request, float timeout) const;
  void TrustServerForDownloads() const;

  bool isLoadingBundles_ = false;
  uint64_t stops_ = 0;  // StopLoadBundles calls: a routine that sees it change ends
  std::shared_ptr<engine::BundleDownload> currentRequest_;
  std::shared_ptr<engine::WebRequest> currentHead_;
  static inline std::shared_ptr<engine::BundleManifest> manifest_;
};

}  // namespace Brannoc
