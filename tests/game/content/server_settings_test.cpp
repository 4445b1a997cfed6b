// Settings, level packs and translations from the real game server on loopback: what a start that
// may download fetches, stores in the settings folder and uses, and what the next start prefers.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "game/content/config_manager.h"
#include "game/content/data/binary_serializer.h"
#include "game/content/data/md5_utils.h"
#include "game/content/data/resources_settings_info_creator.h"
#include "game/content/data/save_load_file_utils.h"
#include "game/content/locale_manager.h"
#include "game/core/game.h"
#include "tests/server/child_server.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace Brannoc {
namespace {

namespace fs = std::filesystem;
using BrannocTypeDefs::Settings::GeneralSettings;
using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;
using BrannocTypeDefs::Settings::LevelPackMeta;
using CommonTypes::Utils::BinarySerializer;

fs::path BuildDir() {
  const char* dir = std::getenv("BRANNOC_BUILD_DIR");
  return dir ? dir : ".";
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  auto bytes = SaveLoadFileUtils::ReadFile(path);
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// The real brannoc-server (--dev) serving a copy of the packaged settings that the test may change
// (then Reindex and Reload, as an operator does with SIGHUP).
class ContentServer {
 public:
  ContentServer() {
    fs::copy(BuildDir() / "share" / "brannoc" / "resources", Content(), fs::copy_options::recursive);
    fs::create_directories(temp_.Path() / "bundles" / "Linux");
    server_ = std::make_unique<Server::Testing::ChildServer>(
        (BuildDir() / "server" / "brannoc-server").string(),
        std::vector<std::string>{"--dev", "--listen", "127.0.0.1:0", "--content", Content().string(), "--bundles",
                                 (temp_.Path() / "bundles").string(), "--secret-file", (temp_.Path() / "secret.key").string(),
                                 "--settings-version", "1", "--threads", "2"});
    port_ = server_->WaitForPort();
    EXPECT_NE(port_, 0) << "brannoc-server did not start";
  }
  fs::path Content() const { return temp_.Path() / "resources"; }
  GameOptions Options() const {
    GameOptions options;
    options.server = "https://127.0.0.1:" + std::to_string(port_) + "/api/";
    options.server_ca = (temp_.Path() / "brannoc-dev-ca.pem").string();
    return options;
  }
  // Writes a settings file into the served folder (the index is made again by Reindex).
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) { SaveLoadFileUtils::SaveBytesToFile(name, Content(), bytes); }
  void RemoveFile(const std::string& name) { fs::remove(Content() / (name + ".bytes")); }
  void Reindex() {
    ASSERT_TRUE(ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(Content(), true, engine::Application::Version()));
  }
  void Reload() {
    const size_t from = server_->Lines().size();
    server_->Signal(SIGHUP);
    const std::string line = server_->WaitForLine([](const std::string& l) { return l.find("reload") != std::string::npos; }, from);
    ASSERT_NE(line.find("reloaded: "), std::string::npos) << line;
  }
  // Request lines of the log that contain `text`, after the server's log has been written.
  int Requests(const std::string& text) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int n = 0;
    for (const std::string& line : server_->Lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  void Stop() { server_.reset(); }

 private:
  Testing::TempFolder temp_;
  std::unique_ptr<Server::Testing::ChildServer> server_;
  int port_ = 0;
};

std::shared_ptr<LevelPack> MakePack(int num, int levels) {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = num;
  pack->Bundles = std::make_shared<CommonTypes::TextList>();
  pack->Bundles->Add(CommonTypes::Text("obstacles"));
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  for (int i = 0; i < levels; ++i) pack->Levels->Add(std::make_shared<LevelInfo>());
  return pack;
}

class ServerSettingsTest : public GameFixture {
 protected:
  std::string SettingsFolder() const { return AppDataDir() + "/v" + engine::Application::Version(); }
  void WriteSettingsFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    SaveLoadFileUtils::SaveBytesToFile(name, SettingsFolder(), bytes);
  }
  // Packs the device downloaded earlier: files and the device index that lists them.
  void WriteDevicePacks(const std::vector<int>& nums) {
    auto index = std::make_shared<ResourcesSettingsMd5Info>();
    index->LevelSettings = std::make_shared<CommonTypes::RecordList<LevelPackMeta>>();
    for (int n : nums) {
      const auto bytes = BinarySerializer::ToByteArray(MakePack(n, n + 2));
      WriteSettingsFile("LevelPack_" + std::to_string(n), bytes);
      index->LevelSettings->Add(std::make_shared<LevelPackMeta>(CommonTypes::Text("LevelPack_" + std::to_string(n)),
                                                                CommonTypes::Text(CommonTypes::Utils::Md5Utils::GetMD5String(bytes)), n));
    }
    WriteSettingsFile("ResourcesSettingsInfo", BinarySerializer::ToByteArray(index));
  }
  std::vector<int> DeviceIndexNums() const {
    std::vector<int> nums;
    auto bytes = SaveLoadFileUtils::LoadBytesFromFile("ResourcesSettingsInfo", SettingsFolder());
    if (!bytes) return nums;
    auto index = BinarySerializer::FromByteArray<ResourcesSettingsMd5Info>(*bytes);
    if (index && index->LevelSettings)
      for (const auto& meta : *index->LevelSettings) nums.push_back(meta->Num);
    return nums;
  }
  std::vector<std::string> PackFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SettingsFolder()))
      if (entry.path().filename().string().starts_with("LevelPack_")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<int> LevelCounts() const {
    std::vector<int> counts;
    for (const auto& pack : Game::Instance()->ConfigManager->AllLevelPacks) counts.push_back(pack->Levels ? pack->Levels->Count() : -1);
    return counts;
  }
  int LinesWith(const std::string& text) const {
    int n = 0;
    for (const std::string& line : LogLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(ServerSettingsTest, AGeneralSettingsFileChangedOnTheServerReachesTheNextStartAndIsKeptForTheStartsAfter) {
  ContentServer server;
  StartGame(server.Options());
  EXPECT_EQ(Game::Instance()->ConfigManager->GeneralSettings->Name.ValueOr(""), "Default");
  EXPECT_EQ(server.Requests("GET /api/GameSettings/ 200"), 1);
  EXPECT_EQ(server.Requests("GET /api/GameSettings/GeneralSettings "), 0) << "the packaged copy is current";
  EXPECT_FALSE(fs::exists(SettingsFolder() + "/GeneralSettings.bytes"));

  auto changed = BinarySerializer::FromByteArray<GeneralSettings>(ReadBytes(server.Content() / "GeneralSettings.bytes"));
  ASSERT_TRUE(changed);
  changed->Name = CommonTypes::Text("Winter");
  const std::vector<uint8_t> served = BinarySerializer::ToByteArray(changed);
  server.WriteFile("GeneralSettings", served);
  server.Reindex();
  server.Reload();

  RestartApp();
  EXPECT_EQ(Game::Instance()->ConfigManager->GeneralSettings->Name.ValueOr(""), "Winter");
  EXPECT_EQ(ReadBytes(SettingsFolder() + "/GeneralSettings.bytes"), served);
  EXPECT_EQ(server.Requests("GET /api/GameSettings/GeneralSettings 200"), 1);

  server.Stop();  // the next start finds no server and plays on the stored copy
  RestartApp();
  EXPECT_EQ(Game::Instance()->ConfigManager->GeneralSettings->Name.ValueOr(""), "Winter");
}

// The packaged pack 0 is current everywhere; the device downloaded the packs in `device` earlier,
// and the server lists the packs in `served` (its pack n has n + 2 levels, like the device's).
TEST_F(ServerSettingsTest, OnlyPacksThatDifferAreFetchedAndTheyJoinThePacksInUseOnlyWithoutAGap) {
  struct Case {
    const char* what;
    std::vector<int> device, served;
    std::vector<int> levels_in_use;           // levels of each pack in use, pack 0 first
    std::vector<std::string> files;           // pack files of the settings folder afterwards
    std::vector<int> index;                   // packs the device index lists afterwards
    std::vector<int> levels_next_start;       // offline, at the next start
  } cases[] = {
      {"no pack 2: pack 3 is not used and not kept", {1}, {0, 1, 3}, {-1, 3}, {"LevelPack_1.bytes"}, {1}, {-1, 3}},
      {"pack 2 held but not listed", {1, 2}, {0, 1, 3}, {-1, 3, 4, 5}, {"LevelPack_1.bytes", "LevelPack_2.bytes", "LevelPack_3.bytes"}, {1, 3}, {-1, 3}},
      {"pack 2 held and listed", {1, 2}, {0, 1, 2, 3}, {-1, 3, 4, 5}, {"LevelPack_1.bytes", "LevelPack_2.bytes", "LevelPack_3.bytes"}, {1, 2, 3}, {-1, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContentServer server;
    for (int n : c.served)
      if (n > 0) server.WriteFile("LevelPack_" + std::to_string(n), BinarySerializer::ToByteArray(MakePack(n, n + 2)));
    server.Reindex();
    server.Reload();
    WriteDevicePacks(c.device);
    StartGame(server.Options());
    std::vector<int> levels = c.levels_in_use;
    const int packaged_levels = LevelCounts().empty() ? 0 : LevelCounts()[0];
    levels[0] = packaged_levels;
    EXPECT_EQ(LevelCounts(), levels);
    EXPECT_EQ(server.Requests("GET /api/LevelPack/3 200"), 1);
    for (int n : {0, 1, 2}) EXPECT_EQ(server.Requests("GET /api/LevelPack/" + std::to_string(n) + " "), 0) << n;
    EXPECT_EQ(PackFiles(), c.files);
    EXPECT_EQ(DeviceIndexNums(), c.index);

    server.Stop();
    RestartApp();
    levels = c.levels_next_start;
    levels[0] = packaged_levels;
    EXPECT_EQ(LevelCounts(), levels);
    StopApp();
    fs::remove_all(SettingsFolder());
  }
}

TEST_F(ServerSettingsTest, ANewerTranslationFromTheServerIsUsedAndStoredForTheNextStart) {
  ContentServer server;
  auto locale = BinarySerializer::FromByteArray<CommonTypes::Settings::LocaleData>(ReadBytes(server.Content() / "Locale_en.bytes"));
  ASSERT_TRUE(locale && locale->Data && !locale->Data->Empty());
  const std::string sid = *(*locale->Data)[0]->SID;
  (*locale->Data)[0]->LString = CommonTypes::Text("Changed on the server");
  const std::vector<uint8_t> served = BinarySerializer::ToByteArray(locale);
  server.WriteFile("Locale_en", served);
  server.Reindex();
  server.Reload();

  StartGame(server.Options());
  EXPECT_EQ(Game::Instance()->LocaleManager->Get(" " + sid + " "), "Changed on the server");
  EXPECT_EQ(ReadBytes(SettingsFolder() + "/Locale_en.bytes"), served);
  EXPECT_EQ(server.Requests("GET /api/Locale/en 200"), 1);

  RestartApp();  // the stored copy is current: only its digest is asked for
  EXPECT_EQ(Game::Instance()->LocaleManager->Get(sid), "Changed on the server");
  EXPECT_EQ(server.Requests("GET /api/Locale/hash/en 200"), 2);
  EXPECT_EQ(server.Requests("GET /api/Locale/en 200"), 1);
}

}  // namespace
}  // namespace Brannoc
