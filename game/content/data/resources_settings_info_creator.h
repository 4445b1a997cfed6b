// ResourcesSettingsInfoCreator: builds the settings index that the package ships, from a folder of
// settings files. It runs when the package is built (the content tool calls it), not in the game.
//
//   auto index = ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(folder, true, "0.1.0", log);
//   // folder/ResourcesSettingsInfo.json now lists every settings file with its digest
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/content/data/records/resources_settings_md5_info.h"

namespace Brannoc {

class ResourcesSettingsInfoCreator {
 public:
  // Told each message; error is true when a file could not be read or decoded.
  using Logger = std::function<void(bool error, const std::string& message)>;

  // Reads DestPath's "GeneralSettings.bytes", "Locale_*.bytes" and "LevelPack_*.bytes" and returns
  // the index: a meta with the digest of each file's re-encoding, the packs' bundles each once in
  // order of first appearance, and Version. Files are taken in name order (packs by number), so
  // the same folder always gives the same index. With IsSave the index's JSON text is written to
  // DestPath/ResourcesSettingsInfo.json.
  static std::shared_ptr<ResourcesSettingsMd5Info> CreateResourcesSettingsInfoPuzzle(const std::filesystem::path& DestPath, bool IsSave,
                                                                                    std::string_view Version, const Logger& log = {});

  static constexpr std::string_view kIndexFileName = "ResourcesSettingsInfo.json";
};

}  // namespace Brannoc
