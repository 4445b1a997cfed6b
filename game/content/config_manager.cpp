#include "game/content/config_manager.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/application.h"
#include "engine/platform/vibration.h"
#include "engine/scene/field_codec.h"
#include "game/content/data/record_json.h"
#include "game/content/data/save_load_file_utils.h"
#include "game/content/save_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"

namespace Brannoc {

namespace fs = std::filesystem;
using BrannocTypeDefs::Settings::AdSettings;

BRANNOC_REGISTER_COMPONENT(ConfigManager) {}

std::string ConfigManager::GetConfigsPath() const {
  return engine::Application::DataDir() + "/v" + engine::Application::Version() + "/";
}

std::string ConfigManager::PackageResourcesPath() { return engine::Application::PackageDir() + "/resources/"; }

void ConfigManager::LogDecodeFailure(const std::string& reason, const std::string& where) {
  engine::Log::Error("Failed to deserialize. Reason: " + reason);
  engine::Log::Warning("The settings file " + where + " is not used");
}

namespace {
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
    ResSettingsInfo = nullptr;
    return;
  }
  try {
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
  for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] != 'v' || name.substr(1) == version) continue;
    std::error_code rm_ec;
    fs::remove_all(it->path(), rm_ec);
    if (rm_ec) engine::Log::Error("The settings folder of another version " + it->path().string() + " could not be removed: " + rm_ec.message());
  }
}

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
    if (device_index && device_index->GetLevelPackMeta(n)) {
      if (auto bytes = ReadSettingsFolderFile(name)) {
        where = GetConfigsPath() + name + ".bytes";
        pack = DecodeLocal<LevelPack>(*bytes, where);
      }
    }
    if (!pack && package_list) {
      for (const auto& meta : *package_list) {
        if (!meta || meta->Num != n) continue;
        if (meta->name) {
          if (auto bytes = ReadPackageResource(*meta->name)) {
            where = PackageResourcesPath() + *meta->name;
            pack = DecodeLocal<LevelPack>(*bytes, where);
          }
        }
        break;
      }
    }
    if (!pack) break;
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
  // The server's settings checks come with the game-server client; until then a start that may
  // download uses the local copies just loaded, as one whose downloads are not allowed does.
  (void)IsCanDownloadConfigs;
  SetupVibration();
  co_return;
}

void ConfigManager::SetupVibration() const {
  const auto* taptic = GeneralSettings ? GeneralSettings->TapticSettings.get() : nullptr;
  int choice = 0;
  if (Game::Exist() && Game::Instance()->SaveManager) choice = Game::Instance()->SaveManager->GetVibration();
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
  if (colors.Empty()) return nullptr;
  return colors[engine::Random::Range(0, colors.Count())];
}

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
