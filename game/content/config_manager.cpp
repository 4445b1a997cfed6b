/*
 * Loads the game's settings from local copies, then swaps in differing server copies when
 * downloading is allowed. InitializeRoutine drives it: the package index comes first because the
 * folder cleanup, the general settings and the level packs consult it, and the server checks come
 * after local loading because they compare digests of the records in memory. A downloaded file
 * passes through DecodeServerFile before it is stored or used. A failed download leaves the
 * earlier copy in place, and GeneralSettings, ResSettingsInfo or the pack list may stay null or
 * empty, so readers must test them.
 */
#include "game/content/config_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/application.h"
#include "engine/platform/vibration.h"
#include "engine/scene/field_codec.h"
#include "game/content/data/base64.h"
#include "game/content/data/json_wrapper.h"
#include "game/content/data/md5_utils.h"
#include "game/content/data/record_json.h"
#include "game/content/data/save_load_file_utils.h"
#include "game/content/save_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"

namespace Brannoc {

namespace fs = std::filesystem;
using BrannocTypeDefs::Settings::AdSettings;
using BrannocTypeDefs::Settings::LevelPackMeta;
using CommonTypes::Utils::BinarySerializer;
using CommonTypes::Utils::Md5Utils;

BRANNOC_REGISTER_COMPONENT(ConfigManager) {}

// The version is part of the path, so files stored by one version are not read by another: a data
// folder /data and version 1.4 give /data/v1.4/.
std::string ConfigManager::GetConfigsPath() const {
  return engine::Application::DataDir() + "/v" + engine::Application::Version() + "/";
}

std::string ConfigManager::PackageResourcesPath() { return engine::Application::PackageDir() + "/resources/"; }

void ConfigManager::LogDecodeFailure(const std::string& reason, const std::string& where) {
  engine::Log::Error("Failed to deserialize. Reason: " + reason);
  engine::Log::Warning("The settings file " + where + " is not used");
}

namespace {
// A read that throws becomes an empty optional after one log line, so callers treat an unreadable
// copy like an absent one and go on to the next.
std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& path) {
  try {
    return SaveLoadFileUtils::ReadFile(path);
  } catch (const std::exception& e) {
    engine::Log::Error("The settings file " + path.string() + " cannot be read: " + e.what());
    return std::nullopt;
  }
}
}  // namespace

std::optional<std::vector<uint8_t>> ConfigManager::ReadPackageResource(const std::string& name) {
  // Resource names are file names: one that would leave the folder names no resource.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  return ReadWholeFile(fs::path(PackageResourcesPath()) / (name + ".bytes"));
}

std::optional<std::vector<uint8_t>> ConfigManager::ReadSettingsFolderFile(const std::string& name) const {
  // The same name rule as for package resources; LoadLocalSettingsFile passes names here straight
  // from an index, and they must stay plain file names.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  return ReadWholeFile(fs::path(GetConfigsPath()) / (name + ".bytes"));
}

void ConfigManager::SaveBytesToFile(const std::string& Name, std::span<const uint8_t> Data) const {
  SaveLoadFileUtils::SaveBytesToFile(Name, GetConfigsPath(), Data);
}

void ConfigManager::ReadPackageIndex() {
  const fs::path path = fs::path(PackageResourcesPath()) / (std::string(Constants::ALL_SETTINGS_FILE_NAME) + ".json");
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) {
    engine::Log::Error("[ERROR] The package's settings index " + path.string() + " is missing; no settings are loaded from the package");
    // Cleared so that an index from an earlier run does not outlive a failed read; the users of
    // ResSettingsInfo test it for null.
    ResSettingsInfo = nullptr;
    return;
  }
  try {
    // The view borrows the byte vector and carries its size, since the bytes have no terminating
    // zero.
    ResSettingsInfo = RecordJson::Parse<ResourcesSettingsMd5Info>(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  } catch (const std::exception& e) {
    engine::Log::Error("[ERROR] The package's settings index " + path.string() + " does not decode: " + e.what());
    ResSettingsInfo = nullptr;
  }
}

void ConfigManager::DeleteOtherVersionFolders() const {
  // Without an index there is no version to keep: nothing is deleted on a guess.
  if (!ResSettingsInfo || !ResSettingsInfo->Version) return;
  const std::string& version = *ResSettingsInfo->Version;
  std::error_code ec;
  const fs::path data = engine::Application::DataDir();
  // Errors go to the error code instead of an exception: a data folder that cannot be opened ends
  // the loop before its first pass.
  for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    const std::string name = it->path().filename().string();
    // The name after the "v" must equal the index's version exactly. With version 1.4, v1.4 stays
    // and v1.3 goes, while a folder without the leading "v" is not touched.
    if (name.empty() || name[0] != 'v' || name.substr(1) == version) continue;
    std::error_code rm_ec;
    fs::remove_all(it->path(), rm_ec);
    if (rm_ec) engine::Log::Error("The settings folder of another version " + it->path().string() + " could not be removed: " + rm_ec.message());
  }
}

// Tries the numbers 0, 1, 2 and so on, taking the downloaded copy before the package's, and stops
// at the first number that yields no pack. This keeps the pack found for number n at index n,
// which the lookups by pack number rely on.
std::vector<std::shared_ptr<ConfigManager::LevelPack>> ConfigManager::LoadLocalLevelPacks() const {
  std::vector<std::shared_ptr<LevelPack>> packs;
  const auto* package_list = ResSettingsInfo ? ResSettingsInfo->LevelSettings.get() : nullptr;
  std::shared_ptr<ResourcesSettingsMd5Info> device_index;
  if (auto bytes = ReadSettingsFolderFile(Constants::ALL_SETTINGS_FILE_NAME))
    device_index = DecodeLocal<ResourcesSettingsMd5Info>(*bytes, GetConfigsPath() + Constants::ALL_SETTINGS_FILE_NAME + ".bytes");
  for (int32_t n = 0;; ++n) {
    const std::string name = std::string(Constants::PACK_FILE_PREFIX) + std::to_string(n);
    std::shared_ptr<LevelPack> pack;
    std::string where;
    // A pack file in the settings folder counts only when the device index lists its number; a
    // file without an entry is passed over for the package's copy.
    if (device_index && device_index->GetLevelPackMeta(n)) {
      if (auto bytes = ReadSettingsFolderFile(name)) {
        where = GetConfigsPath() + name + ".bytes";
        pack = DecodeLocal<LevelPack>(*bytes, where);
      }
    }
    // Reached when there is no downloaded copy or when it did not decode. The package file is
    // found by the number in its meta, and its name comes from there too.
    if (!pack && package_list) {
      for (const auto& meta : *package_list) {
        if (!meta || meta->Num != n) continue;
        if (meta->name) {
          if (auto bytes = ReadPackageResource(*meta->name)) {
            where = PackageResourcesPath() + *meta->name;
            pack = DecodeLocal<LevelPack>(*bytes, where);
          }
        }
        // The first meta with this number decides, even when its file is missing or does not
        // decode.
        break;
      }
    }
    // A gap ends the list: with files for 0, 1 and 3, only 0 and 1 are loaded, because appending
    // pack 3 would put it at index 2.
    if (!pack) break;
    // An empty pack is still kept, since leaving it out would shift the packs after it to wrong
    // indexes.
    if (!pack->Levels || pack->Levels->Empty())
      engine::Log::Warning("The level pack " + name + " (" + where + ") has no levels; its levels are played as random ones");
    packs.push_back(std::move(pack));
  }
  return packs;
}

engine::Routine ConfigManager::InitializeRoutine(bool IsCanDownloadConfigs) {
  ReadPackageIndex();
  DeleteOtherVersionFolders();
  GeneralSettings = nullptr;
  if (ResSettingsInfo && ResSettingsInfo->GeneralSettings)
    GeneralSettings = LoadLocalSettingsFile<BrannocTypeDefs::Settings::GeneralSettings>(*ResSettingsInfo->GeneralSettings);
  if (!GeneralSettings) engine::Log::Error("[ERROR] No general settings could be loaded; the game runs on its defaults");
  AllLevelPacks = LoadLocalLevelPacks();
  // Without a game instance or a server manager the pointer is null and the start goes on with
  // local copies only.
  ServerManager* server = Game::Exist() ? Game::Instance()->ServerManager.Get() : nullptr;
  if (IsCanDownloadConfigs && server) {
    auto settings_md5 = std::make_shared<ResponseData>();
    co_await server->GetSettingsMD5(settings_md5);
    // The answer is passed by value, so the called routine owns its text across its own
    // suspensions. An empty answer skips the check.
    if (settings_md5->dataString && !settings_md5->dataString->empty()) co_await CheckGeneralSettings(*settings_md5->dataString);
    auto packs_md5 = std::make_shared<ResponseData>();
    co_await server->GetLevelPacksSettingsMD5(packs_md5);
    if (packs_md5->dataString && !packs_md5->dataString->empty()) co_await CheckLevelPacks(*packs_md5->dataString);
  }
  // Last, because the general settings that supply the vibration defaults may have been replaced
  // by a download.
  SetupVibration();
}

namespace {
// A server text as one log line: control characters escaped, cut after 300 bytes.
std::string OneLine(const std::string& text) {
  // The limit counts bytes read, not written: 300 line breaks come out as 600 characters. A text
  // of 350 bytes is cut and ends in "... (350 bytes)".
  constexpr size_t kMax = 300;
  std::string out;
  for (size_t i = 0; i < text.size() && i < kMax; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c == 0x7f) out += '?';
    else out += static_cast<char>(c);
  }
  if (text.size() > kMax) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Encodes the record again and hashes that, rather than hashing file bytes, because records in
// memory do not keep the bytes they came from. A downloaded record and a held one are thus
// measured the same way.
template <class R>
std::string DigestOf(const std::shared_ptr<R>& record) {
  return Md5Utils::GetMD5String(BinarySerializer::ToByteArray(record));
}
}  // namespace

template <class R>
std::shared_ptr<R> ConfigManager::DecodeServerFile(const std::string& answer, const std::string& name, const std::string& md5,
                                                   const std::string& failure_prefix, std::vector<uint8_t>* keep) const {
  std::vector<uint8_t> bytes;
  std::shared_ptr<R> record;
  try {
    bytes = Base64::Decode(answer);
    record = BinarySerializer::FromByteArray<R>(bytes);
  } catch (const std::exception& e) {
    engine::Log::Error(failure_prefix + name + ". Reason: " + e.what());
    return nullptr;
  }
  // Decoding can end without an exception and still give no record, for example when the stream
  // names a class outside the settings classes.
  if (!record) {
    engine::Log::Error("ERROR parsing binary " + name);
    return nullptr;
  }
  // The listed digest names the file the server means to send; anything else (a file changed
  // between the list and the download, a damaged copy) is not stored over the one in use.
  const std::string actual = DigestOf(record);
  if (actual != md5) {
    engine::Log::Error("The server's " + name + " has the digest " + actual + ", not the listed " + OneLine(md5) + "; it is not used");
    return nullptr;
  }
  // With `keep` the caller stores the bytes later, once it knows the record is used;
  // CheckLevelPacks needs this because a pack past a gap must not reach the folder. The received
  // bytes are what gets stored, not the new encoding.
  if (keep) *keep = std::move(bytes);
  else StoreServerFile(name, bytes);
  return record;
}

bool ConfigManager::StoreServerFile(const std::string& name, std::span<const uint8_t> bytes) const {
  try {
    SaveBytesToFile(name, bytes);
    return true;
  } catch (const std::exception& e) {
    // Still a good copy: used for this run, and the next start asks for it again.
    engine::Log::Error("The server's " + name + " could not be stored: " + e.what());
    return false;
  }
}

// Compares the server's list with the general settings in memory, gathers the entries that differ,
// then fetches them one at a time. A rejected file leaves GeneralSettings as it was.
engine::Routine ConfigManager::CheckGeneralSettings(std::string answer) {
  std::optional<std::vector<std::shared_ptr<CommonTypes::Settings::SettingsMeta>>> metas;
  try {
    // The server sends a bare list and the JSON wrapper reads an object with an Items member, so
    // [a,b] becomes {"Items":[a,b]}.
    metas = JsonWrapper::FromJson<CommonTypes::Settings::SettingsMeta>("{\"Items\":" + answer + "}");
  } catch (const std::exception&) {
    metas.reset();
  }
  if (!metas) {
    engine::Log::Error("Cant parse " + OneLine(answer));
    co_return;
  }
  std::vector<std::pair<std::string, std::string>> downloads;  // name, listed digest
  for (const auto& meta : *metas) {
    if (!meta || !meta->name) continue;
    // Stays empty when nothing in memory matches the entry, and an empty value counts as
    // different, so missing general settings are requested.
    std::optional<std::string> local;
    if (*meta->name == "GeneralSettings" && GeneralSettings) local = DigestOf(GeneralSettings);
    if (!meta->md5 || !local || *meta->md5 != *local) downloads.emplace_back(*meta->name, meta->md5.ValueOr(""));
  }
  ServerManager* server = Game::Exist() ? Game::Instance()->ServerManager.Get() : nullptr;
  for (const auto& [name, md5] : downloads) {
    if (!server) break;
    auto file = std::make_shared<ResponseData>();
    co_await server->GetSettingsFile(name, file);
    if (name != "GeneralSettings" || !file->dataString || file->dataString->empty()) continue;
    if (auto settings = DecodeServerFile<BrannocTypeDefs::Settings::GeneralSettings>(*file->dataString, name, md5, "Failed to deserialize ", nullptr))
      GeneralSettings = settings;
  }
}

// Works in stages: pick the packs whose digests differ, download and check them, merge them with
// the packs held, and only then replace AllLevelPacks and tidy the folder. Leaving at an early
// stage changes neither the packs in use nor the files on disk.
engine::Routine ConfigManager::CheckLevelPacks(std::string answer) {
  const std::string wrapped = "{\"Items\":" + answer + "}";
  std::optional<std::vector<std::shared_ptr<LevelPackMeta>>> metas;
  try {
    metas = JsonWrapper::FromJson<LevelPackMeta>(wrapped);
  } catch (const std::exception&) {
    metas.reset();
  }
  if (!metas) {
    engine::Log::Error("Cant parse " + OneLine(wrapped));
    co_return;
  }
  std::vector<std::string> digests;  // of the packs in memory, by index; empty for an absent one
  for (const auto& pack : AllLevelPacks) digests.push_back(pack ? DigestOf(pack) : std::string());
  std::vector<std::shared_ptr<LevelPackMeta>> downloads, device_index;
  for (const auto& meta : *metas) {
    // Negative numbers must go before the cast below, which would turn -1 into a huge index.
    if (!meta || meta->Num < 0) continue;
    const auto n = static_cast<size_t>(meta->Num);
    if (n < AllLevelPacks.size() && AllLevelPacks[n] && meta->md5 && *meta->md5 == digests[n]) {
      // The pack in memory already matches the server. If the package's index has the same meta,
      // the package copy serves it; otherwise it came from an earlier download and must stay in
      // the device index.
      if (!ResSettingsInfo || !ResSettingsInfo->IsHasSameLevelPackMeta(meta)) device_index.push_back(meta);
      continue;
    }
    // The file name is built from the number and not taken from the server's text, so number 3
    // always maps to the file that LoadLocalLevelPacks looks for. Both lists below share this meta
    // and see the new name.
    meta->name = CommonTypes::Text(std::string(Constants::PACK_FILE_PREFIX) + std::to_string(meta->Num));
    downloads.push_back(meta);
    device_index.push_back(meta);
  }
  if (downloads.empty()) co_return;
  ServerManager* server = Game::Exist() ? Game::Instance()->ServerManager.Get() : nullptr;
  struct Loaded {
    std::shared_ptr<LevelPack> pack;
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Loaded> loaded;
  for (const auto& meta : downloads) {
    if (!server) break;
    const std::string name = *meta->name;
    auto file = std::make_shared<ResponseData>();
    co_await server->GetLevelPackSettingsFile(name, meta->Num, file);
    if (!file->dataString || file->dataString->empty()) continue;
    Loaded entry{nullptr, name, {}};
    entry.pack = DecodeServerFile<LevelPack>(*file->dataString, name, meta->md5.ValueOr(""), "Failed to deserialize level file ", &entry.bytes);
    if (!entry.pack) continue;
    // The merge below places packs by their own number while the file is named after the listed
    // one; a mismatch would replace one pack and store it under another's name.
    if (entry.pack->Num != meta->Num) {
      engine::Log::Error("The server's " + name + " holds the pack numbered " + std::to_string(entry.pack->Num) + "; it is not used");
      continue;
    }
    loaded.push_back(std::move(entry));
  }
  if (loaded.empty()) co_return;

  // The packs to use, numbered without gaps from 0: a loaded pack before the one held. A loaded
  // pack past a gap is not used, and not stored.
  std::vector<std::shared_ptr<LevelPack>> packs;
  bool any_used = false;
  // With packs 0 and 1 held and 1 and 3 loaded, 0 comes from memory, 1 from the server, and 2 is
  // found nowhere, so the loop ends with two packs and 3 is neither used nor stored.
  for (size_t n = 0;; ++n) {
    std::shared_ptr<LevelPack> next;
    for (Loaded& entry : loaded)
      if (static_cast<size_t>(entry.pack->Num) == n) {
        next = entry.pack;
        // The result is ignored on purpose of the merge: a pack that could not be written is still
        // used for this run.
        StoreServerFile(entry.name, entry.bytes);
        any_used = true;
        break;
      }
    if (!next && n < AllLevelPacks.size()) next = AllLevelPacks[n];
    if (!next) break;
    packs.push_back(std::move(next));
  }
  // For example, packs 0 and 1 are held and only pack 5 was loaded: the merged list equals the old
  // one, so the folder and the device index are left alone.
  if (!any_used) {
    engine::Log::Warning("No level pack from the server follows the packs held; the packs in use stay");
    co_return;
  }
  AllLevelPacks = std::move(packs);

  // Pack files that are not among the packs in use go (a pack stored past a gap, say).
  const fs::path folder = GetConfigsPath();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file_name = it->path().filename().string();
    if (!file_name.starts_with(Constants::PACK_FILE_PREFIX)) continue;
    const std::string stem = it->path().stem().string();
    bool in_use = false;
    // Whole names are compared, so pack 1 being in use does not keep the file of pack 10.
    for (size_t n = 0; n < AllLevelPacks.size() && !in_use; ++n)
      in_use = stem == std::string(Constants::PACK_FILE_PREFIX) + std::to_string(n);
    if (in_use) continue;
    std::error_code rm_ec;
    fs::remove(it->path(), rm_ec);
    if (rm_ec) engine::Log::Error("The unused pack file " + it->path().string() + " could not be removed: " + rm_ec.message());
  }
  // Must follow the removal above, because the index is built from the pack files still in the
  // folder.
  RewriteDeviceIndex(device_index);
}

void ConfigManager::RewriteDeviceIndex(const std::vector<std::shared_ptr<LevelPackMeta>>& listed) const {
  std::vector<std::string> stems;
  std::error_code ec;
  for (fs::directory_iterator it(GetConfigsPath(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file_name = it->path().filename().string();
    if (file_name.starts_with(Constants::PACK_FILE_PREFIX)) stems.push_back(it->path().stem().string());
  }
  // Directory order is unspecified, so sorting gives the same index for the same files. It is text
  // order: number 10 comes before number 2.
  std::sort(stems.begin(), stems.end());
  auto index = std::make_shared<ResourcesSettingsMd5Info>();
  index->LevelSettings = std::make_shared<CommonTypes::RecordList<LevelPackMeta>>();
  for (const std::string& stem : stems)
    for (const auto& meta : listed)
      if (meta->name && *meta->name == stem) {
        // One entry per file: the first listed meta with this name wins.
        index->LevelSettings->Add(meta);
        break;
      }
  try {
    SaveBytesToFile(Constants::ALL_SETTINGS_FILE_NAME, BinarySerializer::ToByteArray(index));
  } catch (const std::exception& e) {
    // A failed write is only logged; the packs already placed in AllLevelPacks stay in use for
    // this run.
    engine::Log::Error("The device index of downloaded packs could not be stored: " + std::string(e.what()));
  }
}

void ConfigManager::SetupVibration() const {
  const auto* taptic = GeneralSettings ? GeneralSettings->TapticSettings.get() : nullptr;
  int choice = 0;
  if (Game::Exist() && Game::Instance()->SaveManager) choice = Game::Instance()->SaveManager->GetVibration();
  // A saved choice of 2 turns vibration on and 1 turns it off. Any other value, or no saves,
  // follows the settings: off only when taptic settings exist with TapticOn false, so missing
  // settings mean on.
  if (choice == 2) engine::Vibration::SetEnabled(true);
  else if (choice == 1) engine::Vibration::SetEnabled(false);
  else engine::Vibration::SetEnabled(!(taptic && !taptic->TapticOn));
  if (taptic) {
    engine::Vibration::SetLength(taptic->TapticLength);
    engine::Vibration::SetAmplitude(taptic->TapticAmp);
  }
}

std::shared_ptr<ConfigManager::LevelInfo> ConfigManager::GetLevelInfo(int LevelPackNum, int LevelNum, std::shared_ptr<LevelPack>& pack) const {
  if (LevelPackNum < 0 || LevelPackNum >= static_cast<int>(AllLevelPacks.size())) return nullptr;
  pack = AllLevelPacks[static_cast<size_t>(LevelPackNum)];
  if (!pack || !pack->Levels || LevelNum < 0 || LevelNum >= pack->Levels->Count()) return nullptr;
  return (*pack->Levels)[LevelNum];
}

std::shared_ptr<ConfigManager::LevelPack> ConfigManager::GetLevelPackEnvironment(int LevelPack) const {
  if (LevelPack < 0 || LevelPack >= static_cast<int>(AllLevelPacks.size())) return nullptr;
  return AllLevelPacks[static_cast<size_t>(LevelPack)];
}

std::shared_ptr<CommonTypes::GeneralTypes::StrPair> ConfigManager::GetRandomEnvironment() const {
  if (!GeneralSettings || !GeneralSettings->UIColorScheme || !GeneralSettings->UIColorScheme->RandomLevelColors) return nullptr;
  const auto& colors = *GeneralSettings->UIColorScheme->RandomLevelColors;
  // An empty list has no valid index to draw.
  if (colors.Empty()) return nullptr;
  return colors[engine::Random::Range(0, colors.Count())];
}

// Callers share the record held by the general settings when there is one, but get a fresh
// fallback on each call, so changing a fallback affects nobody else.
std::shared_ptr<AdSettings> ConfigManager::GetAdSettings() const {
  if (GeneralSettings && GeneralSettings->AdSettings) return GeneralSettings->AdSettings;
  auto fallback = std::make_shared<AdSettings>();
  fallback->BannerFreeAmount = 1;
  fallback->AdsFreeAmount = 1;
  fallback->SecondsBetweenInterstitials = 20;
  fallback->SecondsBetweenRewardedAds = 20;
  return fallback;
}

}  // namespace Brannoc
