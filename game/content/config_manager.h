// ConfigManager: the game's settings in use: the general settings, the level packs and the
// package's settings index, each from the best local copy.
//
//   co_await config->InitializeRoutine(false);                 // local copies only
//   BrannocTypeDefs::Settings::LevelPack* pack = nullptr;
//   auto level = config->GetLevelInfo(0, 3, pack);             // null past the pack's levels
//
// Places: the package's resources (read-only: "ResourcesSettingsInfo" as JSON and every settings
// file as binary, by name without extension) and the settings folder <data>/v<version>/ (files
// downloaded earlier, "<name>.bytes", with "ResourcesSettingsInfo.bytes" listing the downloaded
// level packs). Every other folder of the data folder whose name begins with "v" belongs to
// another version and is removed at start.
//
// A file that does not decode is logged ("Failed to deserialize. Reason: ...", with the file's
// path on the next line) and the next copy is used; nothing on disk is changed because of it.
//
// When the start may download, the server's digest lists ("GameSettings/", "LevelPack/") name the
// files that differ from the copies in memory; those are fetched one after another, and each one
// that decodes, is the file asked for and matches its listed digest is stored in the settings
// folder and used at once (a level pack only when it joins the packs in use without a gap; the
// device index then lists the downloaded packs). Anything else (a failed request, a list that
// does not parse, Base64 or a stream that does not decode, a digest mismatch) is one log line and
// keeps the copy in use.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "game/content/data/binary_serializer.h"
#include "game/content/data/records/records.h"

namespace Brannoc {

class ConfigManager : public engine::Component {
  BRANNOC_COMPONENT(ConfigManager)
 public:
  using LevelPack = BrannocTypeDefs::Settings::LevelPack;
  using LevelInfo = BrannocTypeDefs::Settings::LevelInfo;

  std::shared_ptr<BrannocTypeDefs::Settings::GeneralSettings> GeneralSettings;
  std::vector<std::shared_ptr<LevelPack>> AllLevelPacks;  // the pack numbered n at index n
  std::shared_ptr<ResourcesSettingsMd5Info> ResSettingsInfo;

  // Loads the local settings (package index, version folders, general settings, level packs),
  // then, when `IsCanDownloadConfigs`, runs the server's checks (general settings, then level
  // packs), then sets up vibration.
  engine::Routine InitializeRoutine(bool IsCanDownloadConfigs);

  // Null when LevelPackNum is not below the number of packs (`pack` is then left as it was);
  // otherwise `pack` is set to that pack, and the result is null when the pack is absent or
  // LevelNum is not below its number of levels.
  std::shared_ptr<LevelInfo> GetLevelInfo(int LevelPackNum, int LevelNum, std::shared_ptr<LevelPack>& pack) const;
  std::shared_ptr<LevelInfo> GetLevelInfo(int LevelPackNum, int LevelNum) const {
    std::shared_ptr<LevelPack> unused;
    return GetLevelInfo(LevelPackNum, LevelNum, unused);
  }
  std::shared_ptr<LevelPack> GetLevelPackEnvironment(int LevelPack) const;
  // One of GeneralSettings.UIColorScheme.RandomLevelColors, drawn uniformly; null when any is absent
  // or the list is empty.
  std::shared_ptr<CommonTypes::GeneralTypes::StrPair> GetRandomEnvironment() const;
  // The general settings' ad settings, or 1, 1, 20, 20 when there are none.
  std::shared_ptr<BrannocTypeDefs::Settings::AdSettings> GetAdSettings() const;

  // The record from the settings folder's "<name>.bytes" when it exists and decodes, else from the
  // package resource `name`; null when neither gives one.
  template <class R>
  std::shared_ptr<R> LoadLocalSettingsFile(const CommonTypes::Settings::SettingsMeta& resMeta) const;
  // Writes "<Name>.bytes" into the settings folder, creating it when needed. Throws on failure.
  void SaveBytesToFile(const std::string& Name, std::span<const uint8_t> Data) const;
  // The settings folder, ending in "/".
  std::string GetConfigsPath() const;
  // The package's resource folder, ending in "/".
  static std::string PackageResourcesPath();

  // The vibration choice of the saves, else the general settings' default; then length and
  // amplitude from the general settings.
  void SetupVibration() const;

 private:
  void ReadPackageIndex();
  engine::Routine CheckGeneralSettings(std::string answer);
  engine::Routine CheckLevelPacks(std::string answer);
  // The record of a server file answer (Base64 of the binary encoding), stored as `name`.bytes
  // (or, with `keep`, its bytes handed back to store later); null, after one log line, when it
  // does not decode or its digest is not `md5`.
  template <class R>
  std::shared_ptr<R> DecodeServerFile(const std::string& answer, const std::string& name, const std::string& md5,
                                      const std::string& failure_prefix, std::vector<uint8_t>* keep) const;
  // Writes a server file into the settings folder; false (logged) when it cannot be stored.
  bool StoreServerFile(const std::string& name, std::span<const uint8_t> bytes) const;
  // Writes the device index: the metas of `listed` that name a "LevelPack_" file of the folder.
  void RewriteDeviceIndex(const std::vector<std::shared_ptr<BrannocTypeDefs::Settings::LevelPackMeta>>& listed) const;
  void DeleteOtherVersionFolders() const;
  std::vector<std::shared_ptr<LevelPack>> LoadLocalLevelPacks() const;
  // The bytes of a package resource or of a settings folder file; none when it does not exist.
  static std::optional<std::vector<uint8_t>> ReadPackageResource(const std::string& name);
  std::optional<std::vector<uint8_t>> ReadSettingsFolderFile(const std::string& name) const;
  // Absent bytes give null; a decoding error is logged (with `where`) and gives null.
  template <class R>
  static std::shared_ptr<R> DecodeLocal(const std::vector<uint8_t>& bytes, const std::string& where);
  static void LogDecodeFailure(const std::string& reason, const std::string& where);
};

}  // namespace Brannoc

namespace Brannoc {

template <class R>
std::shared_ptr<R> ConfigManager::LoadLocalSettingsFile(const CommonTypes::Settings::SettingsMeta& resMeta) const {
  if (!resMeta.name) return nullptr;
  const std::string& name = *resMeta.name;
  if (auto bytes = ReadSettingsFolderFile(name))
    if (auto record = DecodeLocal<R>(*bytes, GetConfigsPath() + name + ".bytes")) return record;
  if (auto bytes = ReadPackageResource(name)) return DecodeLocal<R>(*bytes, PackageResourcesPath() + name);
  return nullptr;
}

template <class R>
std::shared_ptr<R> ConfigManager::DecodeLocal(const std::vector<uint8_t>& bytes, const std::string& where) {
  try {
    return CommonTypes::Utils::BinarySerializer::FromByteArray<R>(bytes);
  } catch (const std::exception& e) {
    LogDecodeFailure(e.what(), where);
    return nullptr;
  }
}

}  // namespace Brannoc
