// Settings, level packs and translations from the real game server on loopback: what a start that
// may download fetches, stores in the settings folder and uses, and what the next start prefers.
#include <algorithm>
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
#include "game/content/data/base64.h"
#include "tests/game/content/content_server.h"
#include "tests/support/fault_server.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace Brannoc {
namespace {

namespace fs = std::filesystem;
using Testing::BuildDir;
using Testing::ContentServer;
using Testing::ReadBytes;
using BrannocTypeDefs::Settings::GeneralSettings;
using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;
using BrannocTypeDefs::Settings::LevelPackMeta;
using CommonTypes::Utils::BinarySerializer;

// Builds a pack whose levels are all default records. Tests tell packs apart by their number of
// levels, so that count is the part that matters.
std::shared_ptr<LevelPack> MakePack(int num, int levels) {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = num;
  pack->Bundles = std::make_shared<CommonTypes::TextList>();
  pack->Bundles->Add(CommonTypes::Text("obstacles"));
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  for (int i = 0; i < levels; ++i) pack->Levels->Add(std::make_shared<LevelInfo>());
  return pack;
}

// Prepares the device's settings folder before a start and reads back afterwards what the folder,
// its index and the running game hold. The folder stays in place across RestartApp, which is how
// the tests see what a later start prefers; tests that loop over cases remove it themselves.
class ServerSettingsTest : public GameFixture {
 protected:
  // Downloads live in a folder named after the running version, for example "v1.2.3" for version
  // 1.2.3.
  std::string SettingsFolder() const { return AppDataDir() + "/v" + engine::Application::Version(); }
  void WriteSettingsFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    SaveLoadFileUtils::SaveBytesToFile(name, SettingsFolder(), bytes);
  }
  // Packs the device downloaded earlier: files and the device index that lists them.
  void WriteDevicePacks(const std::vector<int>& nums) {
    auto index = std::make_shared<ResourcesSettingsMd5Info>();
    index->LevelSettings = std::make_shared<CommonTypes::RecordList<LevelPackMeta>>();
    for (int n : nums) {
      // Pack n gets n + 2 levels, so pack 1 has 3. The index entry takes its digest from the very
      // bytes written, so files and index agree.
      const auto bytes = BinarySerializer::ToByteArray(MakePack(n, n + 2));
      WriteSettingsFile("LevelPack_" + std::to_string(n), bytes);
      index->LevelSettings->Add(std::make_shared<LevelPackMeta>(CommonTypes::Text("LevelPack_" + std::to_string(n)),
                                                                CommonTypes::Text(CommonTypes::Utils::Md5Utils::GetMD5String(bytes)), n));
    }
    WriteSettingsFile("ResourcesSettingsInfo", BinarySerializer::ToByteArray(index));
  }
  // Gives an empty list when the index file is absent or lists no packs. The numbers are sorted so
  // that tests do not depend on the order in the index.
  std::vector<int> DeviceIndexNums() const {
    std::vector<int> nums;
    auto bytes = SaveLoadFileUtils::LoadBytesFromFile("ResourcesSettingsInfo", SettingsFolder());
    if (!bytes) return nums;
    auto index = BinarySerializer::FromByteArray<ResourcesSettingsMd5Info>(*bytes);
    if (index && index->LevelSettings)
      for (const auto& meta : *index->LevelSettings) nums.push_back(meta->Num);
    std::sort(nums.begin(), nums.end());
    return nums;
  }
  std::vector<std::string> PackFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SettingsFolder()))
      if (entry.path().filename().string().starts_with("LevelPack_")) names.push_back(entry.path().filename().string());
    // This is text order, in which LevelPack_10.bytes comes before LevelPack_2.bytes; expected
    // lists must be sorted the same way.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<int> LevelCounts() const {
    std::vector<int> counts;
    // A pack without a level list counts as -1, to keep it distinct from a pack with an empty
    // list.
    for (const auto& pack : Game::Instance()->ConfigManager->AllLevelPacks) counts.push_back(pack->Levels ? pack->Levels->Count() : -1);
    return counts;
  }
  // Levels of each pack the package ships, pack 0 first (the package's files, not the game's view).
  static std::vector<int> ShippedLevelCounts() {
    std::vector<int> counts;
    const fs::path resources = BuildDir() / "share/brannoc/resources";
    // Counts up from 0 and stops at the first number without a file, so the size of the result is
    // also the number of the first pack that is not shipped.
    for (int n = 0; fs::exists(resources / ("LevelPack_" + std::to_string(n) + ".bytes")); ++n) {
      auto pack = BinarySerializer::FromByteArray<LevelPack>(ReadBytes(resources / ("LevelPack_" + std::to_string(n) + ".bytes")));
      counts.push_back(pack && pack->Levels ? pack->Levels->Count() : -1);
    }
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
  // First start: the server still has the same files as the package, so the list is fetched but
  // the file is not.
  StartGame(server.Options());
  EXPECT_EQ(Game::Instance()->ConfigManager->GeneralSettings->Name.ValueOr(""), "Default");
  EXPECT_EQ(server.Requests("GET /api/GameSettings/ 200"), 1);
  // The space at the end closes the path, so the request matches whatever its status was.
  EXPECT_EQ(server.Requests("GET /api/GameSettings/GeneralSettings "), 0) << "the packaged copy is current";
  EXPECT_FALSE(fs::exists(SettingsFolder() + "/GeneralSettings.bytes"));

  // Starts from the server's own file and changes one field, so the name is the only difference
  // between the two versions.
  auto changed = BinarySerializer::FromByteArray<GeneralSettings>(ReadBytes(server.Content() / "GeneralSettings.bytes"));
  ASSERT_TRUE(changed);
  changed->Name = CommonTypes::Text("Winter");
  const std::vector<uint8_t> served = BinarySerializer::ToByteArray(changed);
  server.WriteFile("GeneralSettings", served);
  // The index has to be rebuilt after the file is written, because a download whose digest differs
  // from the listed one is not used; the reload then has the running server take up both.
  server.Reindex();
  server.Reload();

  RestartApp();
  EXPECT_EQ(Game::Instance()->ConfigManager->GeneralSettings->Name.ValueOr(""), "Winter");
  EXPECT_EQ(ReadBytes(SettingsFolder() + "/GeneralSettings.bytes"), served);
  // The count covers both starts: none at the first, one at this one.
  EXPECT_EQ(server.Requests("GET /api/GameSettings/GeneralSettings 200"), 1);

  server.Stop();  // the next start finds no server and plays on the stored copy
  RestartApp();
  EXPECT_EQ(Game::Instance()->ConfigManager->GeneralSettings->Name.ValueOr(""), "Winter");
}

// Files downloaded by another version of the game are removed with their folder before anything is
// read, so they are never used; the downloads of this start go to this version's folder.
TEST_F(ServerSettingsTest, AnotherVersionsDownloadsAreRemovedUnreadAndThisStartsDownloadsGoToItsOwnFolder) {
  ContentServer server;
  auto changed = BinarySerializer::FromByteArray<GeneralSettings>(ReadBytes(server.Content() / "GeneralSettings.bytes"));
  ASSERT_TRUE(changed);
  changed->Name = CommonTypes::Text("Served");
  server.WriteFile("GeneralSettings", BinarySerializer::ToByteArray(changed));
  server.Reindex();
  server.Reload();
  // A complete, decodable copy that differs only in its name. If the start read the old folder,
  // nothing would fail to decode and only "Old version" would give it away.
  auto old = std::make_shared<GeneralSettings>(*changed);
  old->Name = CommonTypes::Text("Old version");
  const std::string old_folder = AppDataDir() + "/v0.0.1";
  SaveLoadFileUtils::SaveBytesToFile("GeneralSettings", old_folder, BinarySerializer::ToByteArray(old));
  // Not version folders: a file named like one, a folder not beginning with "v".
  SaveLoadFileUtils::WriteFileAtomically(AppDataDir() + "/v0.0.2", std::string_view("a file"));
  fs::create_directories(AppDataDir() + "/saves/v0.0.1");

  StartGame(server.Options());
  EXPECT_FALSE(fs::exists(old_folder));
  EXPECT_TRUE(fs::exists(AppDataDir() + "/v0.0.2"));
  EXPECT_TRUE(fs::exists(AppDataDir() + "/saves/v0.0.1"));
  // "Served" rules out both other sources: the package's "Default" and the old folder's "Old
  // version".
  EXPECT_EQ(Game::Instance()->ConfigManager->GeneralSettings->Name.ValueOr(""), "Served");
  EXPECT_TRUE(fs::exists(SettingsFolder() + "/GeneralSettings.bytes"));
  // Collects directories only, so the plain file v0.0.2 is not in the list although its name fits.
  // The current version's folder must be the single one left.
  std::vector<std::string> version_folders;
  for (const auto& entry : fs::directory_iterator(AppDataDir()))
    if (entry.is_directory() && entry.path().filename().string().starts_with("v")) version_folders.push_back(entry.path().filename().string());
  EXPECT_EQ(version_folders, std::vector<std::string>{"v" + std::string(engine::Application::Version())});
}

// The shipped packs 0 .. P-1 are current everywhere (the server serves a copy of the package); the
// device downloaded the packs P + `device` earlier, and the server also lists the packs P + `served`
// (its pack n has n + 2 levels, like the device's). Numbers below are counted from P.
TEST_F(ServerSettingsTest, OnlyPacksThatDifferAreFetchedAndTheyJoinThePacksInUseOnlyWithoutAGap) {
  // P is counted from the package and not written as a number, so the table below still holds when
  // packs are added to the game.
  const std::vector<int> shipped = ShippedLevelCounts();
  ASSERT_FALSE(shipped.empty());
  const int p = static_cast<int>(shipped.size());
  // In the first row the device holds P and the server lists P and P+2. P+2 is fetched because the
  // device lacks it, but with no P+1 in between it is neither used nor stored, so the files and
  // the index stay at P.
  struct Case {
    const char* what;
    std::vector<int> device, served;  // past the shipped packs
    std::vector<int> in_use;          // packs in use past the shipped ones (pack n has n + 2 levels)
    std::vector<int> files;           // pack files of the settings folder afterwards
    // Lists only packs that the server lists too. In the second row P+1 is on the device but not
    // on the server: it closes the gap, so P+2 is used and stored, yet the new index holds just P
    // and P+2.
    std::vector<int> index;           // packs the device index lists afterwards
    // An offline start goes by the index. In the second row the index lacks P+1, so the packs in
    // use stop at P although the files of P+1 and P+2 are both there; in the third row all three
    // are listed and all are used.
    std::vector<int> in_use_next;     // past the shipped ones, offline, at the next start
  } cases[] = {
      {"no pack P+1: pack P+2 is not used and not kept", {0}, {0, 2}, {0}, {0}, {0}, {0}},
      {"pack P+1 held but not listed", {0, 1}, {0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2}, {0}},
      {"pack P+1 held and listed", {0, 1}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
  };
  auto past = [p](const std::vector<int>& offsets) {
    std::vector<int> nums;
    for (int offset : offsets) nums.push_back(p + offset);
    return nums;
  };
  // The expected counts: the shipped ones first, then n + 2 for each further pack, where n is the
  // full pack number. With P = 5, offset 1 means pack 6, which has 8 levels.
  auto levels = [&](const std::vector<int>& offsets) {
    std::vector<int> counts = shipped;
    for (int n : past(offsets)) counts.push_back(n + 2);
    return counts;
  };
  auto file_names = [&](const std::vector<int>& offsets) {
    std::vector<std::string> names;
    for (int n : past(offsets)) names.push_back("LevelPack_" + std::to_string(n) + ".bytes");
    // Text order, to match PackFiles; the two orders part once pack numbers differ in length.
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContentServer server;
    // The same call builds the device's copy of a pack, so the bytes and digests agree and P+2 is
    // the one pack that differs.
    for (int n : past(c.served)) server.WriteFile("LevelPack_" + std::to_string(n), BinarySerializer::ToByteArray(MakePack(n, n + 2)));
    server.Reindex();
    server.Reload();
    WriteDevicePacks(past(c.device));
    StartGame(server.Options());
    EXPECT_EQ(LevelCounts(), levels(c.in_use));
    // Fetched once in every row, even in the first one, where the pack is then dropped.
    EXPECT_EQ(server.Requests("GET /api/LevelPack/" + std::to_string(p + 2) + " 200"), 1);
    // The space after the number keeps "LevelPack/1 " from matching a request for pack 10 or
    // beyond.
    for (int n = 0; n < p + 2; ++n) EXPECT_EQ(server.Requests("GET /api/LevelPack/" + std::to_string(n) + " "), 0) << n;
    EXPECT_EQ(PackFiles(), file_names(c.files));
    EXPECT_EQ(DeviceIndexNums(), past(c.index));

    // With the server gone, the restart can rely only on the stored files and the device index.
    server.Stop();
    RestartApp();
    EXPECT_EQ(LevelCounts(), levels(c.in_use_next));
    StopApp();
    // WriteDevicePacks overwrites just the files it writes, so P+2 stored by one case would
    // otherwise still be on the device in the next.
    fs::remove_all(SettingsFolder());
  }
}

TEST_F(ServerSettingsTest, ANewerTranslationFromTheServerIsUsedAndStoredForTheNextStart) {
  ContentServer server;
  auto locale = BinarySerializer::FromByteArray<CommonTypes::Settings::LocaleData>(ReadBytes(server.Content() / "Locale_en.bytes"));
  ASSERT_TRUE(locale && locale->Data && !locale->Data->Empty());
  // Kept as a copy of the text for the lookups after the restart; the first entry is changed, so
  // the test needs no knowledge of the real ids.
  const std::string sid = *(*locale->Data)[0]->SID;
  (*locale->Data)[0]->LString = CommonTypes::Text("Changed on the server");
  const std::vector<uint8_t> served = BinarySerializer::ToByteArray(locale);
  server.WriteFile("Locale_en", served);
  server.Reindex();
  server.Reload();

  StartGame(server.Options());
  // The spaces around the id do not matter: the bare id after the restart finds the same text.
  EXPECT_EQ(Game::Instance()->LocaleManager->Get(" " + sid + " "), "Changed on the server");
  EXPECT_EQ(ReadBytes(SettingsFolder() + "/Locale_en.bytes"), served);
  EXPECT_EQ(server.Requests("GET /api/Locale/en 200"), 1);

  RestartApp();  // the stored copy is current: only its digest is asked for
  EXPECT_EQ(Game::Instance()->LocaleManager->Get(sid), "Changed on the server");
  // The digest is asked for at each of the two starts, but the file was downloaded only at the
  // first.
  EXPECT_EQ(server.Requests("GET /api/Locale/hash/en 200"), 2);
  EXPECT_EQ(server.Requests("GET /api/Locale/en 200"), 1);
}

// Which content calls a start makes: none when the server's settings version is not the game's;
// with an empty general-settings list the level packs and the translation are still checked.
TEST_F(ServerSettingsTest, ContentCallsFollowTheVersionCheckAndAnEmptyListSkipsOnlyItsOwnCheck) {
  // The expected calls are compared in order and in full, so an additional, missing or reordered
  // content call fails the case.
  struct Case {
    const char* what;
    std::string version, general_list;
    std::vector<std::string> content_calls;
  } cases[] = {
      {"another settings version", "2", "[]", {}},
      {"an empty general-settings list", "1", "", {"GET /api/GameSettings/", "GET /api/LevelPack/", "GET /api/Locale/hash/en"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::testing::TestCa ca;
    Testing::FaultServer server(ca.Issue({"IP:127.0.0.1"}), Testing::ServerFault::ANSWER);
    // Answers the version call with the case's value; the game goes on to the content calls for
    // "1" and not for "2". The translation's digest gets a 404, and the start still has to finish.
    server.SetHandler([&c](const Testing::FaultRequest& r) -> Testing::FaultAnswer {
      if (r.path == "/api/admin/Settings/Version") return {200, c.version};
      if (r.path == "/api/GameSettings/") return {200, c.general_list};
      if (r.path == "/api/LevelPack/") return {200, "[]"};
      return {404, "not here"};
    });
    GameOptions options;
    options.server = server.ApiUrl();
    options.server_ca = ca.PemFile();
    StartGame(options);
    // Keeps only the requests for content. The version call is left out because it is made in both
    // cases, and a request fits one of the three paths at most.
    std::vector<std::string> content_calls;
    for (const std::string& seen : server.Seen())
      for (const char* path : {"/api/GameSettings", "/api/LevelPack", "/api/Locale"})
        if (seen.find(path) != std::string::npos) content_calls.push_back(seen);
    EXPECT_EQ(content_calls, c.content_calls);
    // Stops the game while its server is still running; server and certificate authority end with
    // this turn of the loop.
    StopApp();
  }
}

// A Russian device asks for "ru"; the server's file says it is English: the language in use
// becomes "en", and the file is kept as the device's "ru" file (the one asked for).
TEST_F(ServerSettingsTest, ADownloadedTranslationNamesTheLanguageInUseAndIsStoredUnderTheLanguageAskedFor) {
  // One record serves the whole test: it calls itself "en" but is offered at the path for "ru".
  auto locale = std::make_shared<CommonTypes::Settings::LocaleData>();
  locale->LanguageCode = CommonTypes::Text("en");
  for (const char* text : {"Loud", "Quiet"}) {  // the first entry of an id wins
    auto entry = std::make_shared<CommonTypes::Settings::LocaleEntry>();
    entry->SID = CommonTypes::Text("SID_SOUND");
    entry->LString = CommonTypes::Text(text);
    locale->Data->Add(entry);
  }
  const std::vector<uint8_t> bytes = BinarySerializer::ToByteArray(locale);
  engine::testing::TestCa ca;
  Testing::FaultServer server(ca.Issue({"IP:127.0.0.1"}), Testing::ServerFault::ANSWER);
  // General settings and level packs get a 404, so the translation is the only content this start
  // can download.
  server.SetHandler([&](const Testing::FaultRequest& r) -> Testing::FaultAnswer {
    if (r.path == "/api/admin/Settings/Version") return {200, "1"};
    // The digest is that of the very bytes served below, so the download passes the digest check
    // and the language named inside it is the one thing out of the ordinary.
    if (r.path == "/api/Locale/hash/ru") return {200, CommonTypes::Utils::Md5Utils::GetMD5String(bytes)};
    if (r.path == "/api/Locale/ru") return {200, Base64::Encode(bytes)};
    return {404, "not here"};
  });
  GameOptions options;
  options.lang = "ru";
  options.server = server.ApiUrl();
  options.server_ca = ca.PemFile();
  StartGame(options);
  EXPECT_EQ(Game::Instance()->LocaleManager->CurrentLanguage(), "en");
  EXPECT_EQ(Game::Instance()->LocaleManager->Get("SID_SOUND"), "Loud");
  EXPECT_EQ(ReadBytes(SettingsFolder() + "/Locale_ru.bytes"), bytes);
  // The language read from the file must not decide the file name, or the next start of a "ru"
  // device would not find its copy under the name it asks for.
  EXPECT_FALSE(fs::exists(SettingsFolder() + "/Locale_en.bytes"));
}

// A server that answers the version check and then, for one path, what the case says; a device that
// downloaded good copies earlier (general settings named "Earlier", pack 1). Whatever the server
// sends, those copies stay byte for byte, stay in use, and the log names the fault in one line.
TEST_F(ServerSettingsTest, AFaultyServerFileNeitherReplacesNorDamagesTheCopiesHeld) {
  // The packaged settings are the base of both variants, "Newer" on the server and "Earlier" on
  // the device, so the name alone shows which copy is in use.
  auto packaged = BinarySerializer::FromByteArray<GeneralSettings>(ReadBytes(BuildDir() / "share/brannoc/resources/GeneralSettings.bytes"));
  ASSERT_TRUE(packaged);
  auto newer = std::make_shared<GeneralSettings>(*packaged);
  newer->Name = CommonTypes::Text("Newer");
  const std::vector<uint8_t> newer_bytes = BinarySerializer::ToByteArray(newer);
  const std::string newer_md5 = CommonTypes::Utils::Md5Utils::GetMD5String(newer_bytes);
  const std::string newer_base64 = Base64::Encode(newer_bytes);
  // Half of the encoded record. Turned into Base64 it is valid text, so the failure comes from
  // decoding the record and not from the Base64 step.
  const std::vector<uint8_t> half(newer_bytes.begin(), newer_bytes.begin() + newer_bytes.size() / 2);
  // Lists the correct digest of the newer copy. The cases that use it therefore fail because of
  // the file sent, not because of the list.
  const std::string general_list = "[{\"name\":\"GeneralSettings\",\"md5\":\"" + newer_md5 + "\"}]";
  auto pack_list = [](int num, const std::string& md5) {
    return "[{\"name\":\"LevelPack_" + std::to_string(num) + "\",\"md5\":\"" + md5 + "\",\"Num\":" + std::to_string(num) + "}]";
  };
  // A well-formed pack served with its correct digest. The only thing wrong with it is the number,
  // far beyond the packs held.
  const std::vector<uint8_t> far_pack = BinarySerializer::ToByteArray(MakePack(1000000, 4));
  // Offered later as pack 1 together with its own correct digest, so the digest check passes and
  // only the number inside the file exposes it.
  const std::vector<uint8_t> pack_zero = BinarySerializer::ToByteArray(MakePack(0, 9));
  auto locale = std::make_shared<CommonTypes::Settings::LocaleData>();
  locale->LanguageCode = CommonTypes::Text("en");
  // A good translation whose text is "Noise". The test sends it cut short, and the text must never
  // be shown.
  locale->Data->Add(std::make_shared<CommonTypes::Settings::LocaleEntry>());
  (*locale->Data)[0]->SID = CommonTypes::Text("SID_SOUND");
  (*locale->Data)[0]->LString = CommonTypes::Text("Noise");
  const std::vector<uint8_t> locale_bytes = BinarySerializer::ToByteArray(locale);
  // Decodes properly and its digest matches, but it has no entries; using it would leave the game
  // without texts.
  auto empty_locale = std::make_shared<CommonTypes::Settings::LocaleData>();
  empty_locale->LanguageCode = CommonTypes::Text("en");
  const std::vector<uint8_t> empty_locale_bytes = BinarySerializer::ToByteArray(empty_locale);

  // Every row breaks one thing and keeps the rest valid, except the garbage row, where all content
  // calls are answered with nonsense.
  struct Case {
    const char* what;
    // Paths without an entry are answered with 404, so a row lists just the calls it cares about.
    std::map<std::string, Testing::FaultAnswer> answers;  // by path under /api/
    // Searched for as a part of a log line, so a row can leave the end of a message open. For the
    // HTML answer the text has "\n" written out, because line breaks in what the server sent must
    // not split the log line.
    std::string line;                                     // the one line that names the fault
  } cases[] = {
      {"truncated Base64",
       {{"GameSettings/", {200, general_list}}, {"GameSettings/GeneralSettings", {200, newer_base64.substr(0, newer_base64.size() - 3)}}},
       "Failed to deserialize GeneralSettings. Reason: "},
      {"Base64 of a damaged stream",
       {{"GameSettings/", {200, general_list}}, {"GameSettings/GeneralSettings", {200, Base64::Encode(half)}}},
       "Failed to deserialize GeneralSettings. Reason: "},
      {"a checksum that does not match",
       {{"GameSettings/", {200, "[{\"name\":\"GeneralSettings\",\"md5\":\"0123456789abcdef0123456789abcdef\"}]"}},
        {"GameSettings/GeneralSettings", {200, newer_base64}}},
       "The server's GeneralSettings has the digest " + newer_md5 + ", not the listed 0123456789abcdef0123456789abcdef; it is not used"},
      {"a download that stops halfway",
       {{"GameSettings/", {200, general_list}},
        {"GameSettings/GeneralSettings", {.status = 200, .body = newer_base64, .cut_after = newer_base64.size() / 2}}},
       "Cant connect to the server: Error: "},
      {"a digest list that is not JSON",
       {{"GameSettings/", {200, "<html>\n<body>busy</body>\n</html>"}}},
       "Cant parse <html>\\n<body>busy</body>\\n</html>"},
      {"a pack numbered 10^6 (and one numbered -1)",
       {{"LevelPack/", {200, "[{\"name\":\"LevelPack_1000000\",\"md5\":\"" + CommonTypes::Utils::Md5Utils::GetMD5String(far_pack) +
                                 "\",\"Num\":1000000},{\"name\":\"x\",\"md5\":\"y\",\"Num\":-1}]"}},
        {"LevelPack/1000000", {200, Base64::Encode(far_pack)}}},
       "No level pack from the server follows the packs held; the packs in use stay"},
      {"a pack file that holds another pack",
       {{"LevelPack/", {200, pack_list(1, CommonTypes::Utils::Md5Utils::GetMD5String(pack_zero))}}, {"LevelPack/1", {200, Base64::Encode(pack_zero)}}},
       "The server's LevelPack_1 holds the pack numbered 0; it is not used"},
      {"garbage for every content call",
       {{"GameSettings/", {200, Testing::GarbageBytes()}},
        {"LevelPack/", {200, Testing::GarbageBytes()}},
        {"Locale/hash/en", {200, Testing::GarbageBytes()}},
        {"Locale/en", {200, Testing::GarbageBytes()}}},
       "Cant parse {\"Items\":"},
      {"a translation without texts",
       {{"Locale/hash/en", {200, CommonTypes::Utils::Md5Utils::GetMD5String(empty_locale_bytes)}}, {"Locale/en", {200, Base64::Encode(empty_locale_bytes)}}},
       "The server's Locale_en holds no texts; it is not used"},
      {"a translation in truncated Base64",
       {{"Locale/hash/en", {200, CommonTypes::Utils::Md5Utils::GetMD5String(locale_bytes)}},
        {"Locale/en", {200, Base64::Encode(locale_bytes).substr(0, 10)}}},
       "Failed to deserialize. Reason: "},
  };
  // Expected in every case: the shipped counts, except that pack 1 has the 1 + 2 = 3 levels of the
  // device's copy. The check for two shipped packs makes sure that index 1 exists.
  std::vector<int> held_levels = ShippedLevelCounts();
  ASSERT_GE(held_levels.size(), 2u);
  held_levels[1] = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto earlier = std::make_shared<GeneralSettings>(*packaged);
    earlier->Name = CommonTypes::Text("Earlier");
    // The folder is filled afresh in each case, since the previous case removed it.
    WriteSettingsFile("GeneralSettings", BinarySerializer::ToByteArray(earlier));
    WriteDevicePacks({1});
    // A picture of the folder taken after everything is written and before the game starts, with
    // the bytes of each file under its name.
    std::map<std::string, std::vector<uint8_t>> held;
    for (const auto& entry : fs::directory_iterator(SettingsFolder())) held[entry.path().filename().string()] = ReadBytes(entry.path());

    engine::testing::TestCa ca;
    Testing::FaultServer server(ca.Issue({"IP:127.0.0.1"}), Testing::ServerFault::ANSWER);
    // A copy, because the case is const and the version answer has to be added. Without the "1"
    // the start would make no content calls and would never meet the fault.
    std::map<std::string, Testing::FaultAnswer> answers = c.answers;
    answers["admin/Settings/Version"] = {200, "1"};
    // Takes the answers by value, so the handler has its own map and does not depend on the local
    // one.
    server.SetHandler([answers](const Testing::FaultRequest& r) -> Testing::FaultAnswer {
      // Drops the five characters of "/api/": "/api/LevelPack/1" is looked up as "LevelPack/1".
      // Any other path ends in the 404.
      auto it = r.path.starts_with("/api/") ? answers.find(r.path.substr(5)) : answers.end();
      return it != answers.end() ? it->second : Testing::FaultAnswer{404, "not here"};
    });
    GameOptions options;
    options.server = server.ApiUrl();
    options.server_ca = ca.PemFile();
    // Marks where this case's log begins, so lines logged by earlier cases are not counted.
    const size_t from = LogLines().size();
    StartGame(options);  // fails the test when Main is not reached

    // "Newer" here would mean that the faulty download was used, and the package's own name that
    // the device's copy was given up.
    EXPECT_EQ(Game::Instance()->ConfigManager->GeneralSettings->Name.ValueOr(""), "Earlier");
    EXPECT_EQ(LevelCounts(), held_levels) << "the shipped packs, with the device's pack 1 of 3 levels in place of the shipped one";
    // "Noise" would come from the faulty translation, and the bare id would mean that no text was
    // found for it.
    EXPECT_NE(Game::Instance()->LocaleManager->Get("SID_SOUND"), "Noise");
    EXPECT_NE(Game::Instance()->LocaleManager->Get("SID_SOUND"), "SID_SOUND") << "the package's translation stays";
    std::map<std::string, std::vector<uint8_t>> now;
    for (const auto& entry : fs::directory_iterator(SettingsFolder())) now[entry.path().filename().string()] = ReadBytes(entry.path());
    // Comparing whole maps catches a changed file, a removed one and an added one, such as a
    // rejected download that was stored anyway.
    EXPECT_EQ(now, held);
    int lines = 0;
    const std::vector<std::string> log = LogLines();
    for (size_t i = from; i < log.size(); ++i) lines += log[i].find(c.line) != std::string::npos ? 1 : 0;
    // Exactly one: none would hide the fault, and more would report the same one repeatedly.
    EXPECT_EQ(lines, 1) << c.line;
    // The list in one case has a pack numbered -1, and no request may be made for it.
    for (const std::string& seen : server.Seen()) EXPECT_EQ(seen.find("LevelPack/-1"), std::string::npos);
    // The game stops before the folder is deleted, and before the server it talks to ends with
    // this turn of the loop.
    StopApp();
    fs::remove_all(SettingsFolder());
  }
}

}  // namespace
}  // namespace Brannoc
