// The local settings on the real engine: the package's copies, the settings folder of this
// version, the device index of downloaded packs, other versions' folders, and damaged files.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "engine/platform/vibration.h"
#include "engine/platform/preferences.h"
#include "game/content/config_manager.h"
#include "game/content/data/binary_serializer.h"
#include "game/content/data/save_load_file_utils.h"
#include "game/content/assets_manager.h"
#include "game/core/game.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

namespace fs = std::filesystem;
using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;
using BrannocTypeDefs::Settings::LevelPackMeta;
using CommonTypes::Utils::BinarySerializer;

// The settings folder is filled before StartUp, because the start is what reads it. Tests then
// look at the manager's state and the log.
class ConfigManagerTest : public GameFixture {
 protected:
  void StartUp() {
    RunStartUp();
    config = Game::Instance()->ConfigManager.Get();
  }
  std::string SettingsFolder() const { return AppDataDir() + "/v" + engine::Application::Version(); }
  // The name goes in without its extension; the saved file ends in ".bytes".
  void WriteSettingsFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    SaveLoadFileUtils::SaveBytesToFile(name, SettingsFolder(), bytes);
  }
  static std::vector<uint8_t> Garbage() { return {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}; }
  // Writes an index that lists the given packs and nothing else. The second text is a fixed "x"
  // whatever the pack's file holds, and the tests still expect listed packs to load.
  void WriteDeviceIndex(std::initializer_list<int> nums) {
    auto index = std::make_shared<ResourcesSettingsMd5Info>();
    index->LevelSettings = std::make_shared<CommonTypes::RecordList<LevelPackMeta>>();
    for (int n : nums)
      index->LevelSettings->Add(std::make_shared<LevelPackMeta>(CommonTypes::Text("LevelPack_" + std::to_string(n)), CommonTypes::Text("x"), n));
    WriteSettingsFile("ResourcesSettingsInfo", BinarySerializer::ToByteArray(index));
  }
  // The levels are default ones, so tests recognize a pack by their count. Zero levels gives an
  // empty list, not an absent one.
  static std::vector<uint8_t> PackBytes(int num, int levels) {
    auto pack = std::make_shared<LevelPack>();
    pack->Num = num;
    pack->Bundles = std::make_shared<CommonTypes::TextList>();
    pack->Bundles->Add(CommonTypes::Text("obstacles"));
    pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
    for (int i = 0; i < levels; ++i) pack->Levels->Add(std::make_shared<LevelInfo>());
    return BinarySerializer::ToByteArray(pack);
  }
  // Not owned; it belongs to the Game and is null until StartUp has run.
  ConfigManager* config = nullptr;
};

// The level packs the package ships (content/settings/LevelPack_0 to _4).
constexpr size_t kShippedPacks = 5;

// The settings folder gets no files here, so every value checked comes from the package.
TEST_F(ConfigManagerTest, WithNothingDownloadedThePackagesSettingsAreUsed) {
  StartUp();
  ASSERT_TRUE(config->ResSettingsInfo);
  EXPECT_EQ(config->ResSettingsInfo->Version.ValueOr(""), engine::Application::Version());
  ASSERT_TRUE(config->GeneralSettings);
  EXPECT_EQ(config->GeneralSettings->Name.ValueOr(""), "Default");
  ASSERT_EQ(config->AllLevelPacks.size(), kShippedPacks);
  ASSERT_TRUE(config->AllLevelPacks[0]->Levels);
  EXPECT_GT(config->AllLevelPacks[0]->Levels->Count(), 0);
  EXPECT_EQ(config->GetConfigsPath(), SettingsFolder() + "/");
}

TEST_F(ConfigManagerTest, ADamagedGeneralSettingsFileIsLoggedLeftAsItIsAndThePackagedCopyIsUsed) {
  WriteSettingsFile("GeneralSettings", Garbage());
  StartUp();
  ASSERT_TRUE(config->GeneralSettings);
  EXPECT_EQ(config->GeneralSettings->Name.ValueOr(""), "Default");
  bool reason_logged = false;
  for (const std::string& line : LogLines()) reason_logged = reason_logged || line.rfind("Failed to deserialize. Reason: ", 0) == 0;
  EXPECT_TRUE(reason_logged);
  EXPECT_TRUE(Log().Contains("The settings file " + SettingsFolder() + "/GeneralSettings.bytes is not used"));
  // Reads the file back after the start: the fallback must neither delete nor overwrite the
  // damaged bytes.
  auto still = SaveLoadFileUtils::LoadBytesFromFile("GeneralSettings", SettingsFolder());
  ASSERT_TRUE(still);
  EXPECT_EQ(*still, Garbage());
}

// Pack 0 has 3 levels in the folder, so a count of 3 proves that the folder's copy won. Pack 1
// does not decode, and the 20 levels are those of the packaged copy.
TEST_F(ConfigManagerTest, APackListedByTheDeviceIndexIsPreferredAndADamagedOneFallsBackToThePackage) {
  WriteDeviceIndex({0, 1});
  WriteSettingsFile("LevelPack_0", PackBytes(0, 3));
  WriteSettingsFile("LevelPack_1", Garbage());  // the package's pack 1 takes its place
  StartUp();
  ASSERT_EQ(config->AllLevelPacks.size(), kShippedPacks);
  EXPECT_EQ(config->AllLevelPacks[0]->Levels->Count(), 3);
  ASSERT_TRUE(config->AllLevelPacks[1]->Levels);
  EXPECT_EQ(config->AllLevelPacks[1]->Levels->Count(), 20);
  EXPECT_TRUE(Log().Contains("The settings file " + SettingsFolder() + "/LevelPack_1.bytes is not used"));
}

// The file is valid and has 17 levels, but without an index it must be ignored.
TEST_F(ConfigManagerTest, APackNotListedByTheDeviceIndexIsNotReadFromTheSettingsFolder) {
  WriteSettingsFile("LevelPack_0", PackBytes(0, 17));
  StartUp();
  ASSERT_EQ(config->AllLevelPacks.size(), kShippedPacks);
  EXPECT_NE(config->AllLevelPacks[0]->Levels->Count(), 17);
}

TEST_F(ConfigManagerTest, APackWithNoLevelsIsLoggedAndKeepsItsNumber) {
  WriteDeviceIndex({0, 1});
  WriteSettingsFile("LevelPack_0", PackBytes(0, 2));
  WriteSettingsFile("LevelPack_1", PackBytes(1, 0));
  StartUp();
  ASSERT_EQ(config->AllLevelPacks.size(), kShippedPacks);
  EXPECT_TRUE(Log().Contains("The level pack LevelPack_1 (" + SettingsFolder() +
                             "/LevelPack_1.bytes) has no levels; its levels are played as random ones"));
  // The empty pack still holds index 1, so the lookup finds the pack but no level.
  EXPECT_EQ(config->GetLevelInfo(1, 0), nullptr);
  // Winning the last level of pack 0 moves the frontier into the empty pack, then past it.
  Game* game = Game::Instance();
  // Pack 0 has two levels, so level 1 is its last. Completing it moves the user to pack 1, and one
  // more completion to pack 2, level 0, although pack 1 has no levels to count through.
  game->User->SetNewLevel(0, 1);
  game->SetPlayingPosition(0, 1);
  game->CurrentLevelCompleted();
  EXPECT_EQ(game->User->CurrentPack, 1);
  game->CurrentLevelCompleted();
  EXPECT_EQ(game->User->CurrentPack, 2);
  EXPECT_EQ(game->User->CurrentLevel, 0);
}

// "vold" shows that a leading v is enough for removal, without a number after it. The inner
// folders make sure that folders with contents go too, and Kept shows that unknown files in the
// current version's folder stay.
TEST_F(ConfigManagerTest, OtherVersionFoldersAreRemovedAndEverythingElseStays) {
  for (const char* folder : {"v0.0.9", "vold", "keep"}) fs::create_directories(AppDataDir() + "/" + folder + "/inner");
  WriteSettingsFile("Kept", {1, 2, 3});
  StartUp();
  EXPECT_FALSE(fs::exists(AppDataDir() + "/v0.0.9"));
  EXPECT_FALSE(fs::exists(AppDataDir() + "/vold"));
  EXPECT_TRUE(fs::exists(AppDataDir() + "/keep/inner"));
  EXPECT_TRUE(fs::exists(SettingsFolder() + "/Kept.bytes"));
}

// Five packs make 4 the last index, so 5 leaves the output pointer null. With a valid pack and a
// level equal to the count, the result is null but the pack is still set.
TEST_F(ConfigManagerTest, GetLevelInfoLeavesThePackAloneBeyondTheLastPack) {
  StartUp();
  std::shared_ptr<LevelPack> pack;
  EXPECT_EQ(config->GetLevelInfo(5, 0, pack), nullptr);
  EXPECT_EQ(pack, nullptr);
  const int levels = config->AllLevelPacks[0]->Levels->Count();
  EXPECT_EQ(config->GetLevelInfo(0, levels, pack), nullptr);
  EXPECT_EQ(pack, config->AllLevelPacks[0]);
  EXPECT_NE(config->GetLevelInfo(0, levels - 1, pack), nullptr);
}

TEST_F(ConfigManagerTest, WithoutGeneralSettingsTheAdSettingsAreTheDefaults) {
  StartUp();
  // Cleared after the start, since the start itself fills it from the package.
  config->GeneralSettings = nullptr;
  auto ads = config->GetAdSettings();
  EXPECT_EQ(ads->BannerFreeAmount, 1);
  EXPECT_EQ(ads->AdsFreeAmount, 1);
  EXPECT_EQ(ads->SecondsBetweenInterstitials, 20);
  EXPECT_EQ(ads->SecondsBetweenRewardedAds, 20);
  EXPECT_EQ(config->GetRandomEnvironment(), nullptr);
}

// Stored 0 means no choice, so TapticOn decides. Stored 1 turns vibration off even with TapticOn
// true, and 2 turns it on even with TapticOn false.
TEST_F(ConfigManagerTest, ThePlayersVibrationChoiceOverridesTheSettingsDefault) {
  StartUp();
  struct Case {
    int stored;
    bool taptic_on;
    bool want;
  } cases[] = {{0, true, true}, {0, false, false}, {1, true, false}, {2, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    engine::Preferences::SetInt("VIBRATION", c.stored);
    config->GeneralSettings->TapticSettings->TapticOn = c.taptic_on;
    // Has to run after both values are changed, because it is what carries them over to the
    // engine.
    config->SetupVibration();
    EXPECT_EQ(engine::Vibration::Enabled(), c.want);
  }
  EXPECT_EQ(engine::Vibration::Length(), config->GeneralSettings->TapticSettings->TapticLength);
  EXPECT_EQ(engine::Vibration::Amplitude(), config->GeneralSettings->TapticSettings->TapticAmp);
}

TEST_F(ConfigManagerTest, ThePackagesBundlesAreLoadedAndAPackWithoutBundlesCannotBePlayed) {
  StartUp();
  AssetsManager* assets = Game::Instance()->AssetsManager.Get();
  EXPECT_TRUE(assets->HasAssetBundleDownloaded("obstacles"));
  EXPECT_TRUE(Log().Contains("obstacles added from Streaming Assets"));
  EXPECT_TRUE(assets->CanPlayPack(config->AllLevelPacks[0]->Bundles.get()));
  CommonTypes::TextList none;
  // An empty bundle list counts as not playable, rather than as having nothing left to download.
  EXPECT_FALSE(assets->CanPlayPack(&none));
  EXPECT_TRUE(Log().Contains("No BundleNames in a Pack!"));
  // A second add under a loaded name is reported by name, even with a null bundle.
  assets->AddNewBundle("obstacles", nullptr);
  EXPECT_TRUE(Log().Contains("Asset with the name obstacles has already been loaded"));
}

}  // namespace
}  // namespace Brannoc
