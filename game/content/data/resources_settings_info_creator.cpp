/*
 * Builds the settings index by decoding a folder's settings files and hashing a new encoding of
 * each. Matching picks and orders the files, Load turns one into a record or a null pointer, and
 * DigestOf produces the digest. CreateResourcesSettingsInfoPuzzle runs them over the general
 * settings, the locales and the level packs in turn. A file that does not decode is logged and
 * left out, and the index is built from the others.
 */
#include "game/content/data/resources_settings_info_creator.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_set>
#include <vector>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/md5_utils.h"
#include "game/content/data/record_json.h"
#include "game/content/data/save_load_file_utils.h"

namespace Brannoc {
namespace {

using CommonTypes::Text;
using CommonTypes::Utils::BinarySerializer;
using CommonTypes::Utils::Md5Utils;
namespace CS = CommonTypes::Settings;
namespace BS = BrannocTypeDefs::Settings;

// The folder's files whose names start with prefix and end with ".bytes", in name order; names
// whose middle is a number sort by that number (LevelPack_2 before LevelPack_10).
std::vector<std::filesystem::path> Matching(const std::filesystem::path& folder, std::string_view prefix) {
  struct Entry {
    uint64_t Number;
    std::string Name;
    std::filesystem::path Path;
  };
  std::vector<Entry> found;
  // A folder that does not exist makes this iterator throw std::filesystem::filesystem_error.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The 6 is the length of ".bytes". The size test keeps the subtraction below from wrapping if
    // prefix and suffix could overlap in a short name.
    if (!name.starts_with(prefix) || !name.ends_with(".bytes") || name.size() < prefix.size() + 6) continue;
    if (!entry.is_regular_file()) continue;
    const std::string_view middle = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 6);
    uint64_t number = std::numeric_limits<uint64_t>::max();
    const auto parsed = std::from_chars(middle.data(), middle.data() + middle.size(), number);
    // The whole middle has to be digits that fit 64 bits. Otherwise, as with "en" or "2x", the
    // entry gets the largest number and so sorts after the numbered ones, by name.
    if (parsed.ec != std::errc() || parsed.ptr != middle.data() + middle.size()) number = std::numeric_limits<uint64_t>::max();
    found.push_back({number, name, entry.path()});
  }
  // Directory iteration has no set order, so the sort is what makes the result repeatable. The
  // name settles equal numbers, such as "1" and "01".
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.Number != b.Number ? a.Number < b.Number : a.Name < b.Name; });
  std::vector<std::filesystem::path> paths;
  for (auto& entry : found) paths.push_back(std::move(entry.Path));
  return paths;
}

// Null when the file is missing, does not decode or decodes to a null root; the last two are
// logged. Only BinaryDecodeError is caught, so a std::system_error from ReadFile reaches the
// caller.
template <class T>
std::shared_ptr<T> Load(const std::filesystem::path& file, const ResourcesSettingsInfoCreator::Logger& log) {
  const auto bytes = SaveLoadFileUtils::ReadFile(file);
  if (!bytes) return nullptr;
  try {
    auto record = BinarySerializer::FromByteArray<T>(*bytes);
    if (!record && log) log(true, "Failed to deserialize " + file.filename().string() + ". Reason: it holds no " +
                                      std::string(RecordJson::ShortName<T>()));
    return record;
  } catch (const CommonTypes::Utils::BinaryDecodeError& e) {
    if (log) log(true, "Failed to deserialize " + file.filename().string() + ". Reason: " + e.what());
    return nullptr;
  }
}

// Hashes the record encoded again, not the bytes on disk, so the digest equals the file's own MD5
// only where the encoder reproduces those bytes exactly.
template <class T>
std::string DigestOf(const std::shared_ptr<T>& record) {
  return Md5Utils::GetMD5String(BinarySerializer::ToByteArray(record));
}

}  // namespace

std::shared_ptr<ResourcesSettingsMd5Info> ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(const std::filesystem::path& DestPath,
                                                                                                         bool IsSave, std::string_view Version,
                                                                                                         const Logger& log) {
  auto index = std::make_shared<ResourcesSettingsMd5Info>();

  const std::filesystem::path general = DestPath / "GeneralSettings.bytes";
  // A file that exists but fails to decode also ends in the else branch, after Load's own message;
  // GeneralSettings then stays null in the index.
  if (auto settings = std::filesystem::exists(general) ? Load<BS::GeneralSettings>(general, log) : nullptr) {
    index->GeneralSettings = std::make_shared<CS::SettingsMeta>("GeneralSettings", DigestOf(settings));
  } else if (log) {
    log(false, "No GeneralSettings locally");
  }

  index->LocaleSettings = std::make_shared<CommonTypes::RecordList<CS::SettingsMeta>>();
  for (const auto& file : Matching(DestPath, "Locale_")) {
    auto locale = Load<CS::LocaleData>(file, log);
    if (!locale) continue;
    // The name comes from the record's LanguageCode, not from the file name.
    index->LocaleSettings->Add(std::make_shared<CS::SettingsMeta>("Locale_" + locale->LanguageCode.ValueOr(""), DigestOf(locale)));
  }

  index->LevelSettings = std::make_shared<CommonTypes::RecordList<BS::LevelPackMeta>>();
  index->BundlesList = std::make_shared<CommonTypes::TextList>();
  std::unordered_set<std::string> bundles;
  for (const auto& file : Matching(DestPath, "LevelPack_")) {
    auto pack = Load<BS::LevelPack>(file, log);
    if (!pack) continue;
    // Name and number both come from the decoded Num: a LevelPack_3.bytes whose record says 7 is
    // listed as LevelPack_7.
    index->LevelSettings->Add(std::make_shared<BS::LevelPackMeta>("LevelPack_" + std::to_string(pack->Num), DigestOf(pack), pack->Num));
    if (!pack->Bundles) continue;
    // insert().second is true only for a name not seen before: packs naming a, b and then b, c
    // give a, b, c. Text(*bundle) makes a new string object instead of sharing the pack's.
    for (const Text& bundle : *pack->Bundles)
      if (bundle && bundles.insert(*bundle).second) index->BundlesList->Add(Text(*bundle));
  }

  index->Version = Text(Version);

  if (IsSave) SaveLoadFileUtils::WriteFileAtomically(DestPath / kIndexFileName, RecordJson::Dump(RecordJson::ToJson(index)));
  return index;
}

}  // namespace Brannoc
