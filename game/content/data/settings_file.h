// SettingsFile: a decoded settings file whatever its kind, for code that handles files without
// knowing in advance what they hold (the content tool, the server, the fuzzers).
//
//   std::optional<SettingsFile> file = SettingsFile::Decode(bytes);   // throws BinaryDecodeError
//   if (file) std::cout << SettingsFile::TypeName(file->Type);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "game/content/data/record_json.h"
#include "game/content/data/records/records.h"

namespace Brannoc {

enum class SettingsFileType { GENERAL_SETTINGS, LEVEL_PACK, LOCALE_DATA, RESOURCES_SETTINGS_MD5_INFO };

struct SettingsFile {
  using Record = std::variant<std::shared_ptr<BrannocTypeDefs::Settings::GeneralSettings>, std::shared_ptr<BrannocTypeDefs::Settings::LevelPack>,
                              std::shared_ptr<CommonTypes::Settings::LocaleData>, std::shared_ptr<ResourcesSettingsMd5Info>>;

  SettingsFileType Type{};
  Record Content;

  // "GeneralSettings", "LevelPack", "LocaleData" or "ResourcesSettingsMd5Info".
  static std::string_view TypeName(SettingsFileType type);
  [[nodiscard]] static std::optional<SettingsFileType> TypeFromName(std::string_view name);
  // The kind a file holds by its name without extension: "GeneralSettings", "LevelPack_" + number,
  // "Locale_" + language code, "ResourcesSettingsInfo".
  [[nodiscard]] static std::optional<SettingsFileType> TypeFromFileName(std::string_view stem);

  // The file's root record when it is one of the four kinds; no value for any other root or for a
  // stream naming a class outside the settings classes. Throws BinaryDecodeError.
  [[nodiscard]] static std::optional<SettingsFile> Decode(std::span<const uint8_t> bytes);
  std::vector<uint8_t> Encode() const;
  RecordJson::Value ToJson() const;
  // Throws JsonError.
  static SettingsFile FromJson(SettingsFileType type, const RecordJson::Value& json);
};

}  // namespace Brannoc
