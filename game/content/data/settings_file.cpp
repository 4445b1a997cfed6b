/*
 * Converts the four kinds of settings file to and from bytes and JSON behind one type. Decode
 * learns the kind from the root class in the bytes, while FromJson is told it by the caller; both
 * set Type and Content to match. Encode and ToJson go by the alternative held in Content and do
 * not look at Type, so code that changes one has to change the other.
 */
#include "game/content/data/settings_file.h"

#include <cctype>

#include "game/content/data/binary_serializer.h"

namespace Brannoc {
namespace {

using CommonTypes::Utils::BinarySerializer;
namespace Schema = CommonTypes::Schema;

// Indexed by the value of SettingsFileType, so the order has to follow the enum. TypeFromName's
// loop bound of 4 is the length of this table.
constexpr std::string_view kTypeNames[] = {"GeneralSettings", "LevelPack", "LocaleData", "ResourcesSettingsMd5Info"};

// One to ten digits without a leading zero, so that a number has one spelling: "0" and "10" pass,
// "007" does not. The length is limited, not the value.
bool IsPackNumber(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return text.size() == 1 || text[0] != '0';
}

bool IsLanguageCode(std::string_view text) {
  if (text.empty()) return false;
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

std::string_view SettingsFile::TypeName(SettingsFileType type) { return kTypeNames[static_cast<int>(type)]; }

std::optional<SettingsFileType> SettingsFile::TypeFromName(std::string_view name) {
  for (int i = 0; i < 4; ++i)
    if (kTypeNames[i] == name) return static_cast<SettingsFileType>(i);
  return std::nullopt;
}

std::optional<SettingsFileType> SettingsFile::TypeFromFileName(std::string_view stem) {
  if (stem == "GeneralSettings") return SettingsFileType::GENERAL_SETTINGS;
  if (stem == "ResourcesSettingsInfo") return SettingsFileType::RESOURCES_SETTINGS_MD5_INFO;
  // 10 and 7 are the lengths of the two prefixes. A bare "LevelPack_" or "Locale_" leaves an empty
  // rest, which the checks refuse.
  if (stem.starts_with("LevelPack_") && IsPackNumber(stem.substr(10))) return SettingsFileType::LEVEL_PACK;
  if (stem.starts_with("Locale_") && IsLanguageCode(stem.substr(7))) return SettingsFileType::LOCALE_DATA;
  return std::nullopt;
}

std::optional<SettingsFile> SettingsFile::Decode(std::span<const uint8_t> bytes) {
  using Schema::ClassId;
  // Names the same four classes as the switch below; a new kind needs an entry in both.
  const Schema::ClassMask accept = Schema::MaskOf(ClassId::GENERAL_SETTINGS) | Schema::MaskOf(ClassId::LEVEL_PACK) |
                                   Schema::MaskOf(ClassId::LOCALE_DATA) | Schema::MaskOf(ClassId::RESOURCES_SETTINGS_MD5_INFO);
  const CommonTypes::Utils::DecodedRoot root = BinarySerializer::Decode(bytes, accept);
  if (!root.Record) return std::nullopt;
  // static_pointer_cast checks nothing at run time, so each case must name the record type that
  // belongs to its ClassId. The result shares ownership with root.Record.
  switch (root.Class) {
    case ClassId::GENERAL_SETTINGS:
      return SettingsFile{SettingsFileType::GENERAL_SETTINGS, std::static_pointer_cast<BrannocTypeDefs::Settings::GeneralSettings>(root.Record)};
    case ClassId::LEVEL_PACK:
      return SettingsFile{SettingsFileType::LEVEL_PACK, std::static_pointer_cast<BrannocTypeDefs::Settings::LevelPack>(root.Record)};
    case ClassId::LOCALE_DATA:
      return SettingsFile{SettingsFileType::LOCALE_DATA, std::static_pointer_cast<CommonTypes::Settings::LocaleData>(root.Record)};
    case ClassId::RESOURCES_SETTINGS_MD5_INFO:
      return SettingsFile{SettingsFileType::RESOURCES_SETTINGS_MD5_INFO, std::static_pointer_cast<ResourcesSettingsMd5Info>(root.Record)};
    default: return std::nullopt;
  }
}

std::vector<uint8_t> SettingsFile::Encode() const {
  // The lambda is compiled once for each record type, and visit picks the one Content holds. In a
  // default-made SettingsFile that is a null GeneralSettings pointer.
  return std::visit([](const auto& record) { return BinarySerializer::ToByteArray(record); }, Content);
}

RecordJson::Value SettingsFile::ToJson() const {
  return std::visit([](const auto& record) { return RecordJson::ToJson(record); }, Content);
}

SettingsFile SettingsFile::FromJson(SettingsFileType type, const RecordJson::Value& json) {
  // Content starts as a null GeneralSettings pointer, the variant's first alternative, until the
  // switch assigns the record for type.
  SettingsFile file{type, {}};
  switch (type) {
    case SettingsFileType::GENERAL_SETTINGS: file.Content = RecordJson::FromJson<BrannocTypeDefs::Settings::GeneralSettings>(json); break;
    case SettingsFileType::LEVEL_PACK: file.Content = RecordJson::FromJson<BrannocTypeDefs::Settings::LevelPack>(json); break;
    case SettingsFileType::LOCALE_DATA: file.Content = RecordJson::FromJson<CommonTypes::Settings::LocaleData>(json); break;
    case SettingsFileType::RESOURCES_SETTINGS_MD5_INFO: file.Content = RecordJson::FromJson<ResourcesSettingsMd5Info>(json); break;
  }
  // A null record is refused whichever alternative holds it, so a file returned from here has a
  // record in Content.
  if (std::visit([](const auto& record) { return record == nullptr; }, file.Content))
    throw JsonError(std::string(TypeName(type)) + ": expected an object, found null");
  return file;
}

}  // namespace Brannoc
