// AssetBundlesDownloadHandler: bundles from the bundle server and the download cache. Until the
// bundle server is part of the game, nothing names bundles to restore (BundleNamesToLoad stays
// empty), so the cache restore at start-up loads nothing, and no download is offered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace Brannoc {

class AssetsManager;

class AssetBundlesDownloadHandler : public engine::Component {
  BRANNOC_COMPONENT(AssetBundlesDownloadHandler)
 public:
  std::vector<std::string> BundleNamesToLoad;  // restored from the download cache at start-up
  engine::Ref<Brannoc::AssetsManager> AssetsManager;
  engine::Event<float> downloadProgressEvent;

  // For each name of BundleNamesToLoad: the cached bundle, handed to `addABCallback`.
  engine::Routine LoadBundlesFromCache(std::function<void(const std::string&, std::shared_ptr<engine::AssetBundle>)> addABCallback);
  // True when a single-bundle download is in progress (none is made yet).
  bool IsLoadingBundles() const { return isLoadingBundles_; }

 private:
  bool isLoadingBundles_ = false;
};

}  // namespace Brannoc
