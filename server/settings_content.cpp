/*
 * Builds the in-memory tables that settings requests are answered from. Load reads the JSON index
 * into a map of promised digests, then walks the folder, decoding each settings file, encoding it
 * again and comparing the digest with the promise. At the end it checks that no promise is left
 * unmet. A failed check throws before anything is returned, so a caller never holds half-loaded
 * content.
 */
#include "server/settings_content.h"

#include <fstream>
#include <iterator>
#include <set>
#include <variant>
#include <vector>

// The settings library: the only server file besides the tests that includes it.
#include "game/content/data/base64.h"
#include "game/content/data/binary_serializer.h"
#include "game/content/data/md5_utils.h"
#include "game/content/data/record_json.h"
#include "game/content/data/settings_file.h"

namespace Brannoc::Server {
namespace {

using CommonTypes::Utils::Md5Utils;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(path.filename().string() + ": cannot be read");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ContentError(path.filename().string() + ": cannot be read");
  return bytes;
}

// A null text reads as empty, so a field left out of a record is compared as an empty string and
// not dereferenced.
std::string Text(const CommonTypes::Text& text) { return text ? *text : std::string(); }

struct Decoded {
  std::string Base64;
  std::string Md5;
};

// Decodes one settings file and checks its kind and its own name against the file's name.
Decoded DecodeFile(const std::filesystem::path& path, SettingsFileType expected, const std::string& stem) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  const std::string name = path.filename().string();
  std::optional<SettingsFile> file;
  try {
    file = SettingsFile::Decode(bytes);
  } catch (const CommonTypes::Utils::BinaryDecodeError& e) {
    throw ContentError(name + ": does not decode: " + e.what());
  }
  // Decode reports failure in two ways, an exception and an empty result; both become
  // ContentError.
  if (!file) throw ContentError(name + ": does not decode: not a settings file");
  if (file->Type != expected)
    throw ContentError(name + ": holds " + std::string(SettingsFile::TypeName(file->Type)) + ", its name says " +
                       std::string(SettingsFile::TypeName(expected)));
  // The record's own number or language must rebuild the file's stem exactly: Num 3 fits
  // LevelPack_3 but not LevelPack_03. Load relies on this when it cuts its table keys from the
  // stem.
  if (file->Type == SettingsFileType::LEVEL_PACK) {
    const auto& pack = std::get<std::shared_ptr<BrannocTypeDefs::Settings::LevelPack>>(file->Content);
    if ("LevelPack_" + std::to_string(pack->Num) != stem) throw ContentError(name + ": its Num is " + std::to_string(pack->Num));
  } else if (file->Type == SettingsFileType::LOCALE_DATA) {
    const auto& locale = std::get<std::shared_ptr<CommonTypes::Settings::LocaleData>>(file->Content);
    if ("Locale_" + Text(locale->LanguageCode) != stem) throw ContentError(name + ": its LanguageCode is \"" + Text(locale->LanguageCode) + "\"");
  }
  std::vector<uint8_t> encoding;
  try {
    // The Base64 text and the digest both come from this new encoding, not from the bytes on disk,
    // so the two agree with each other.
    encoding = file->Encode();
  } catch (const CommonTypes::Utils::BinaryEncodeError& e) {
    throw ContentError(name + ": cannot be encoded again: " + e.what());
  }
  return {Base64::Encode(encoding), Md5Utils::GetMD5String(encoding)};
}

}  // namespace

std::shared_ptr<const SettingsContent> SettingsContent::Load(const std::filesystem::path& folder) {
  // With the error_code overload a path that cannot be examined gives a plain false, so it is
  // reported as ContentError and not as a filesystem exception.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) throw ContentError(folder.string() + ": not a folder");

  const std::filesystem::path index_path = folder / "ResourcesSettingsInfo.json";
  std::shared_ptr<ResourcesSettingsMd5Info> index;
  try {
    const std::vector<uint8_t> text = ReadFile(index_path);
    index = RecordJson::Parse<ResourcesSettingsMd5Info>(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } catch (const JsonError& e) {
    throw ContentError("ResourcesSettingsInfo.json: " + std::string(e.what()));
  }
  if (!index) throw ContentError("ResourcesSettingsInfo.json: not an index (null)");

  // What the index promises: file stem -> digest.
  std::map<std::string, std::string> promised;
  // Mutable only while it is being filled; it is returned as a pointer to const.
  auto content = std::make_shared<SettingsContent>();
  RecordJson::Value general = RecordJson::Value::array();
  if (index->GeneralSettings) {
    promised[Text(index->GeneralSettings->name)] = Text(index->GeneralSettings->md5);
    general.push_back(RecordJson::ToJson(index->GeneralSettings));
  }
  RecordJson::Value packs = RecordJson::Value::array();
  if (index->LevelSettings)
    for (const auto& meta : *index->LevelSettings) {
      if (!meta) throw ContentError("ResourcesSettingsInfo.json: a LevelSettings entry is null");
      // The pack list carries Num while the files are keyed by the number in the stem, so the two
      // must agree or a listed pack could not be found by its Num.
      if (Text(meta->name) != "LevelPack_" + std::to_string(meta->Num))
        throw ContentError("ResourcesSettingsInfo.json: LevelSettings entry \"" + Text(meta->name) + "\" has Num " + std::to_string(meta->Num));
      promised[Text(meta->name)] = Text(meta->md5);
      packs.push_back(RecordJson::ToJson(meta));
    }
  if (index->LocaleSettings)
    for (const auto& meta : *index->LocaleSettings) {
      if (!meta) throw ContentError("ResourcesSettingsInfo.json: a LocaleSettings entry is null");
      // Translations are promised but get no JSON list; their digests are looked up by language
      // code.
      promised[Text(meta->name)] = Text(meta->md5);
    }

  std::set<std::string> found;
  std::vector<std::filesystem::directory_entry> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) entries.push_back(entry);
  if (error) throw ContentError(folder.string() + ": cannot be listed: " + error.message());
  for (const auto& entry : entries) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".bytes" || !entry.is_regular_file()) continue;
    const std::string stem = path.stem().string();
    const auto type = SettingsFile::TypeFromFileName(stem);
    // Names of no known kind are left alone, and a file of the index's own kind is skipped because
    // the JSON index has been read already.
    if (!type || *type == SettingsFileType::RESOURCES_SETTINGS_MD5_INFO) continue;
    const auto promise = promised.find(stem);
    if (promise == promised.end()) throw ContentError(path.filename().string() + ": not in ResourcesSettingsInfo.json (the index is from another folder)");
    const Decoded decoded = DecodeFile(path, *type, stem);
    if (decoded.Md5 != promise->second)
      throw ContentError(path.filename().string() + ": its digest is " + decoded.Md5 + ", ResourcesSettingsInfo.json says " + promise->second +
                         " (the index is out of date)");
    found.insert(stem);
    // "LevelPack_" is 10 characters and "Locale_" is 7, so LevelPack_12 is stored under "12" and
    // Locale_en under "en".
    switch (*type) {
      case SettingsFileType::GENERAL_SETTINGS: content->game_settings_files_[stem] = decoded.Base64; break;
      case SettingsFileType::LEVEL_PACK: content->level_pack_files_[stem.substr(10)] = decoded.Base64; break;
      case SettingsFileType::LOCALE_DATA:
        content->locale_files_[stem.substr(7)] = decoded.Base64;
        content->locale_digests_[stem.substr(7)] = decoded.Md5;
        break;
      case SettingsFileType::RESOURCES_SETTINGS_MD5_INFO: break;
    }
  }
  // The loop above catches files the index does not name; this one catches names without a file.
  for (const auto& [stem, md5] : promised)
    if (!found.count(stem)) throw ContentError(stem + ".bytes: named by ResourcesSettingsInfo.json but missing");

  // Both lists keep the order of the index, whatever order the folder was listed in.
  content->game_settings_list_ = general.dump();
  content->level_pack_list_ = packs.dump();
  return content;
}

std::string SettingsContent::Summary() const {
  return std::to_string(game_settings_files_.size()) + " general settings, " + std::to_string(level_pack_files_.size()) + " level packs, " +
         std::to_string(locale_files_.size()) + " translations";
}

}  // namespace Brannoc::Server
