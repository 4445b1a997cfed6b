// AssetsManager: the single entry point to the game's asset bundles ("general" for panels and
// general templates, the obstacle bundles the level packs name).
//
//   co_await assets->InitializeRoutine();                   // the package's bundles of the index
//   std::shared_ptr<engine::Template> t = assets->GetGeneralTemplate("ui_game_over");
//   co_await assets->GetObstacleAsync("Hammer", "obstacles", [this](auto t) { ... });
//
// Template assets are named with or without their ".json" ending. Every failure is logged (texts
// in streaming_assets_handler.cpp) and gives null.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/template.h"
#include "game/content/asset_bundles_download_handler.h"
#include "game/content/data/records/list.h"
#include "game/content/streaming_assets_handler.h"

namespace engine {
struct Sprite;
class Texture;
}  // namespace engine

namespace Brannoc {

class AssetsManager : public engine::Component {
  BRANNOC_COMPONENT(AssetsManager)
 public:
  static constexpr const char* GENERAL_BUNDLE = "general";
  static constexpr const char* SKINS_BUNDLE = "skins";

  engine::Ref<Brannoc::StreamingAssetsHandler> StreamingAssetsHandler;
  engine::Ref<AssetBundlesDownloadHandler> BundlesDownloadHandler;

  // Adds the two companions, loads the package's bundles of the settings index, then the cached ones.
  engine::Routine InitializeRoutine();

  std::shared_ptr<engine::Template> GetGeneralTemplate(const std::string& assetName);
  std::shared_ptr<engine::Sprite> GetSprite(const std::string& assetName);
  std::shared_ptr<engine::Texture> GetHeroSkin(const std::string& Name);
  // Loads template `obID` of bundle `bundleName` asynchronously and hands it (or null) to the callback.
  engine::Routine GetObstacleAsync(std::string obID, std::string bundleName,
                                   std::function<void(std::shared_ptr<engine::Template>)> ReturnCallback);
  // Loads a package bundle asynchronously unless it is loaded already.
  engine::Routine LoadBundleAsync(std::string bundleName);
  std::optional<std::vector<std::string>> GetAllAssetsInBundle(const std::string& BundleName) const;
  bool HasAssetBundleDownloaded(const std::string& bundleName) const;
  bool HaveBundles(const std::vector<std::string>& BundlesList) const;
  // False (and the error "No BundleNames in a Pack!") for an absent or empty list.
  bool CanPlayPack(const CommonTypes::TextList* LevelPackBundles) const;
  void AddNewBundle(const std::string& assetName, std::shared_ptr<engine::AssetBundle> assetBundle);
  AssetBundlesDownloadHandler* ABDownloadHandler() const { return BundlesDownloadHandler.Get(); }
  // "Android" on Android, "iOS" elsewhere (the bundle server's platform folders).
  static std::string GetPlatform();
};

}  // namespace Brannoc
