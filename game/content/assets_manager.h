// AssetsManager: the single entry point to the game's asset bundles ("general" for panels and
// general templates, the obstacle bundles the level packs name).
//
//   co_await assets->InitializeRoutine();                   // the package's bundles of the index
//   std::shared_ptr<engine::Template> t = assets->GetGeneralTemplate("ui_game_over");
//   co_await assets->GetObstacleAsync("Hammer", "obstacles", [this](auto t) { ... });
//
// Template assets are named with or without their ".json" ending. Every failure is logged (texts
// in streaming_assets_handler.cpp) and gives null.
//
// Bundles a pack needs that are not loaded (the pack browser and the download dialog): when the
// player picks a pack and CanPlayPack(pack->Bundles) is false, offer the download of
// MissingBundles(pack->Bundles); when the player accepts,
//
//   assets->ABDownloadHandler()->downloadProgressEvent.Add(this, &DownloadDialog::OnProgress);
//   assets->LoadNewBundles(assets->MissingBundles(pack->Bundles.get()), [this] { OnDownloaded(); });
//   ...
//   assets->StopLoadBundles();                   // the player cancelled: no completion is called
//
// The completion is called after the last bundle was handled (failed ones are skipped and logged);
// CanPlayPack tells afterwards whether the pack can be played. Downloaded bundles are cached and
// loaded again from the cache at the next start.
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
  // The bundle server's address, ending in "/"; empty: the game server's base address.
  std::string BundleServerUrl;

  // Adds the two companions, loads the package's bundles of the settings index, then the bundles
  // downloaded earlier from the download cache. `IsServerAnswering` false (the start-up found no
  // server) restores the cached versions without asking the server for their current version.
  engine::Routine InitializeRoutine(bool IsServerAnswering = true);

  std::shared_ptr<engine::Template> GetGeneralTemplate(const std::string& assetName);
  // Makes these templates of the general bundle now, quietly, so that GetGeneralTemplate later
  // finds them made (see StreamingAssetsHandler::PreloadFromBundle).
  void PreloadGeneralTemplates(const std::vector<std::string>& assetNames);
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
  // The named bundles that are not loaded, each once, in order (empty for an absent list).
  std::vector<std::string> MissingBundles(const CommonTypes::TextList* LevelPackBundles) const;
  // Starts downloading the bundles one after another (a routine of this component) and calls
  // `onDownloadComplete` when the last one has been handled.
  void LoadNewBundles(std::vector<std::string> BundlesNamesList, std::function<void()> onDownloadComplete);
  // Stops a download in progress; true when one was stopped.
  bool StopLoadBundles();
  // "<bundle server>AssetBundles/<platform>/"; empty when no address is known.
  std::string BundleServerBase() const;
  // The bundle server's platform folder: "Android" on Android, "Linux" on desktop Linux, "iOS"
  // elsewhere.
  static std::string GetPlatform();

 private:
  engine::Routine LoadNewBundlesRoutine(std::vector<std::string> names, std::function<void()> onDownloadComplete);
  engine::RoutineHandle downloadRoutine_;
};

}  // namespace Brannoc
