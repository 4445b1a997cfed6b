/*
 * Each test fills a temporary folder with encoded records, runs CreateResourcesSettingsInfoPuzzle
 * over it and checks the index that comes back. Digests are compared with ones worked out from the
 * same records, so no hash is written out here. The second argument decides whether the index is
 * also saved as JSON, and an optional logger receives the complaints. Files that cannot be used
 * are logged and left out of the index, and the run goes on.
 */
#include "game/content/data/resources_settings_info_creator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/md5_utils.h"
#include "game/content/data/record_json.h"
#include "game/content/data/save_load_file_utils.h"
#include "tests/support/temp_folder.h"

namespace {

using Brannoc::RecordJson;
using Brannoc::ResourcesSettingsInfoCreator;
using Brannoc::ResourcesSettingsMd5Info;
using Brannoc::SaveLoadFileUtils;
using Brannoc::Testing::TempFolder;
using CommonTypes::Text;
using CommonTypes::Utils::BinarySerializer;
using CommonTypes::Utils::Md5Utils;
using namespace BrannocTypeDefs::Settings;
using CommonTypes::Settings::LocaleData;

// Encodes the record as the creator expects to find it; SaveBytesToFile adds the ".bytes" ending,
// so names are passed without one.
template <class T>
void Save(const std::filesystem::path& folder, const std::string& name, const std::shared_ptr<T>& record) {
  SaveLoadFileUtils::SaveBytesToFile(name, folder, BinarySerializer::ToByteArray(record));
}

std::shared_ptr<LevelPack> Pack(int32_t num, std::initializer_list<Text> bundles) {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = num;
  pack->Bundles = CommonTypes::MakeList<Text>(bundles);
  return pack;
}

std::shared_ptr<LocaleData> Locale(const char* code) {
  auto locale = std::make_shared<LocaleData>();
  locale->LanguageCode = code;
  return locale;
}

// Collects log lines as pairs, with true first for an error. The logger holds a pointer to this
// object, so the object must stay in place for as long as the logger is used.
struct Logged {
  std::vector<std::pair<bool, std::string>> lines;
  ResourcesSettingsInfoCreator::Logger Logger() {
    return [this](bool error, const std::string& line) { lines.emplace_back(error, line); };
  }
};

TEST(ResourcesSettingsInfoCreatorTest, IndexesEveryFileWithTheDigestOfItsReencoding) {
  TempFolder temp;
  auto general = std::make_shared<GeneralSettings>();
  general->Name = "Default";
  Save(temp.Path(), "GeneralSettings", general);
  Save(temp.Path(), "Locale_ru", Locale("ru"));
  Save(temp.Path(), "Locale_en", Locale("en"));
  // Packs are written as 10, 2, 0 to show that the index sorts by number: sorted as text,
  // LevelPack_10 would come before LevelPack_2.
  Save(temp.Path(), "LevelPack_10", Pack(10, {"c"}));
  Save(temp.Path(), "LevelPack_2", Pack(2, {"b", "a"}));
  // The empty Text must not reach the bundle list, and "a" and "b" repeat names from pack 2.
  Save(temp.Path(), "LevelPack_0", Pack(0, {"a", Text(), "b"}));
  std::ofstream(temp.Path() / "LevelPack_5.json") << "{}";  // not a settings file

  Logged log;
  auto index = ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(temp.Path(), false, "1.2.3", log.Logger());
  ASSERT_TRUE(index);
  EXPECT_TRUE(log.lines.empty());
  ASSERT_TRUE(index->GeneralSettings);
  EXPECT_EQ(index->GeneralSettings->name, "GeneralSettings");
  EXPECT_EQ(index->GeneralSettings->md5, Md5Utils::GetMD5String(BinarySerializer::ToByteArray(general)));

  ASSERT_EQ(index->LocaleSettings->Count(), 2);
  EXPECT_EQ((*index->LocaleSettings)[0]->name, "Locale_en");
  EXPECT_EQ((*index->LocaleSettings)[1]->name, "Locale_ru");
  EXPECT_EQ((*index->LocaleSettings)[1]->md5, Md5Utils::GetMD5String(BinarySerializer::ToByteArray(Locale("ru"))));

  ASSERT_EQ(index->LevelSettings->Count(), 3);
  const int32_t numbers[] = {0, 2, 10};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*index->LevelSettings)[i]->Num, numbers[i]);
    EXPECT_EQ((*index->LevelSettings)[i]->name, "LevelPack_" + std::to_string(numbers[i]));
  }
  EXPECT_EQ((*index->LevelSettings)[1]->md5, Md5Utils::GetMD5String(BinarySerializer::ToByteArray(Pack(2, {"b", "a"}))));
  // The three packs name c; b, a; and a, nothing, b. Merged without repeats or the empty entry and
  // then sorted, that leaves a, b, c.
  ASSERT_EQ(index->BundlesList->Count(), 3);
  EXPECT_EQ((*index->BundlesList)[0], "a");
  EXPECT_EQ((*index->BundlesList)[1], "b");
  EXPECT_EQ((*index->BundlesList)[2], "c");
  EXPECT_EQ(index->Version, "1.2.3");
  // With false as the second argument the index is only returned, and no JSON appears in the
  // folder.
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "ResourcesSettingsInfo.json"));
}

TEST(ResourcesSettingsInfoCreatorTest, SavesTheIndexJson) {
  TempFolder temp;
  Save(temp.Path(), "LevelPack_0", Pack(0, {"a"}));
  auto index = ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(temp.Path(), true, "0.1.0");
  const auto saved = SaveLoadFileUtils::ReadFile(temp.Path() / "ResourcesSettingsInfo.json");
  ASSERT_TRUE(saved);
  const auto json = RecordJson::ParseText(std::string(saved->begin(), saved->end()));
  // No general settings were written, so the key holds null.
  EXPECT_TRUE(json["GeneralSettings"].is_null());
  EXPECT_EQ(json["LevelSettings"][0]["name"], "LevelPack_0");
  EXPECT_EQ(json["LevelSettings"][0]["Num"], 0);
  EXPECT_EQ(json["Version"], "0.1.0");
  // Both sides are compared as JSON because comparing the shared pointers would only compare
  // addresses.
  EXPECT_EQ(RecordJson::ToJson(RecordJson::FromJson<ResourcesSettingsMd5Info>(json)), RecordJson::ToJson(index));
}

TEST(ResourcesSettingsInfoCreatorTest, LogsWhatItCannotRead) {
  TempFolder temp;
  SaveLoadFileUtils::SaveBytesToFile("LevelPack_1", temp.Path(), std::vector<uint8_t>{0, 1, 2});
  Save(temp.Path(), "Locale_en", Pack(0, {}));  // a level pack under a translation's name
  // A good pack beside the damaged one: the count of 1 below shows that a failure does not end the
  // scan.
  Save(temp.Path(), "LevelPack_0", Pack(0, {}));
  Logged log;
  auto index = ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(temp.Path(), false, "v", log.Logger());
  EXPECT_EQ(index->LevelSettings->Count(), 1);
  EXPECT_EQ(index->LocaleSettings->Count(), 0);
  EXPECT_EQ(index->GeneralSettings, nullptr);
  // The order is fixed: general settings, then translations, then packs. Missing general settings
  // are only a notice (false), while the two undecodable files are errors (true).
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], std::make_pair(false, std::string("No GeneralSettings locally")));
  EXPECT_EQ(log.lines[1], std::make_pair(true, std::string("Failed to deserialize Locale_en.bytes. Reason: it holds no LocaleData")));
  EXPECT_TRUE(log.lines[2].first);
  // rfind with position 0 tests for a prefix, so the offset and the rest of the reason stay open.
  EXPECT_EQ(log.lines[2].second.rfind("Failed to deserialize LevelPack_1.bytes. Reason: offset ", 0), 0u) << log.lines[2].second;
}

}  // namespace
