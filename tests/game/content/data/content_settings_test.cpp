// The settings the game ships (content/settings/): they read, encode and decode back unchanged, and
// hold what the rest of the game relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/record_json.h"
#include "game/content/data/records/records.h"

namespace {

using Brannoc::RecordJson;
using CommonTypes::Utils::BinarySerializer;
using namespace BrannocTypeDefs::Settings;
using CommonTypes::Settings::LocaleData;

// The environment variable BRANNOC_SOURCE_DIR wins over the compile-time macro of the same name,
// so a built test can be pointed at another checkout. Binary mode keeps the file's bytes as they
// are, line endings included. A file that can't be opened gives an empty string, so a wrong
// directory shows up as a JSON parse error and not as a missing file.
std::string SettingsSource(const std::string& name) {
  const char* root = std::getenv("BRANNOC_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : BRANNOC_SOURCE_DIR) + "/content/settings/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes one settings file through JSON, record, bytes and back, and returns the decoded copy, so
// the checks a test makes afterwards cover the binary form as well as the JSON. The checks here
// are EXPECT because ASSERT needs a function returning void. A failed step therefore doesn't stop
// the caller, which has to assert the result before it dereferences it.
template <class T>
std::shared_ptr<T> Load(const std::string& name) {
  auto record = RecordJson::Parse<T>(SettingsSource(name));
  EXPECT_TRUE(record) << name;
  const auto bytes = BinarySerializer::ToByteArray(record);
  auto back = BinarySerializer::FromByteArray<T>(bytes);
  EXPECT_TRUE(back) << name;
  // Equal bytes alone would not notice a field that encoding and decoding both leave out. The JSON
  // comparison after it catches that, since the text is written from the fields themselves.
  EXPECT_EQ(BinarySerializer::ToByteArray(back), bytes) << name;
  EXPECT_EQ(RecordJson::ToJson(back), RecordJson::ToJson(record)) << name;
  return back;
}

// Accepts exactly six upper-case hex digits with no leading mark: "2EC4B6" passes, "2ec4b6" and
// "#2EC4B" fail. The null test must come first, because the other operands dereference the text.
bool IsColor(const CommonTypes::Text& text) {
  return text && text->size() == 6 && text->find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Looks for a two-byte UTF-8 sequence led by D0 or D1, which covers U+0400 to U+047F; the letter
// В, for example, is D0 92. The bytes are cast to unsigned because a plain char may be signed and
// would then never equal 0xD0. Writing the bound as i + 1 < size() also keeps an empty string from
// wrapping size() - 1 around.
bool HasCyrillic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((lead == 0xD0 || lead == 0xD1) && next >= 0x80 && next <= 0xBF) return true;
  }
  return false;
}

// Fever and camera values are pinned exactly, so retuning them in the JSON means changing them
// here too. The speed range, ads and colours are only held to rules, and can be retuned freely
// within those.
TEST(ContentSettingsTest, GeneralSettingsHoldEveryTunedRecord) {
  auto settings = Load<GeneralSettings>("GeneralSettings.json");
  ASSERT_TRUE(settings);
  ASSERT_TRUE(settings->FeverSettings);
  EXPECT_EQ(settings->FeverSettings->MaxFever, 6);
  EXPECT_EQ(settings->FeverSettings->AddFever, 2);
  // The literal needs its f suffix: the float nearest 0.6 is not equal to the double 0.6, so
  // comparing with a plain 0.6 would fail.
  EXPECT_EQ(settings->FeverSettings->IncreaseTimeFull, 0.6f);
  EXPECT_EQ(settings->FeverSettings->DecreaseTimeFull, 7);
  EXPECT_EQ(settings->FeverSettings->PointsCoef, 2);

  ASSERT_TRUE(settings->CameraZoomRotation);
  const auto& camera = *settings->CameraZoomRotation;
  EXPECT_TRUE(camera.AllowCameraRotation);
  EXPECT_EQ(camera.ZoomSpeed, 100);
  EXPECT_EQ(camera.ZoomUpperLimit, 12);
  EXPECT_EQ(camera.ZoomLowerLimit, 4);
  EXPECT_EQ(camera.RotationSpeed, 0.5f);
  EXPECT_EQ(camera.RotationXUpperLimit, 17);
  EXPECT_EQ(camera.RotationXLowerLimit, -17);
  EXPECT_EQ(camera.RotationYUpperLimit, 12);
  EXPECT_EQ(camera.RotationYLowerLimit, -12);
  EXPECT_EQ(camera.RotationDist, 1);

  ASSERT_TRUE(settings->RandomSpeedRange);
  // The range must be positive and not collapsed to a point: F1 = 0.8 with F2 = 1.3 passes, two
  // equal ends do not.
  EXPECT_GT(settings->RandomSpeedRange->F1, 0);
  EXPECT_LT(settings->RandomSpeedRange->F1, settings->RandomSpeedRange->F2);
  ASSERT_TRUE(settings->AdSettings);
  EXPECT_GT(settings->AdSettings->AdsFreeAmount, 0);
  EXPECT_GT(settings->AdSettings->SecondsBetweenInterstitials, 0);
  EXPECT_GT(settings->AdSettings->SecondsBetweenRewardedAds, 0);
  ASSERT_TRUE(settings->TapticSettings);

  ASSERT_TRUE(settings->UIColorScheme);
  EXPECT_TRUE(IsColor(settings->UIColorScheme->BasicUIColor));
  ASSERT_TRUE(settings->UIColorScheme->RandomLevelColors);
  EXPECT_GE(settings->UIColorScheme->RandomLevelColors->Count(), 8);
  for (const auto& pair : *settings->UIColorScheme->RandomLevelColors) {
    ASSERT_TRUE(pair);
    EXPECT_TRUE(IsColor(pair->Str1) && IsColor(pair->Str2)) << pair->Str1.ValueOr("null") << " " << pair->Str2.ValueOr("null");
  }
}

TEST(ContentSettingsTest, LevelPackObstaclesComeFromItsBundles) {
  auto pack = Load<LevelPack>("LevelPack_0.json");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->Num, 0);
  ASSERT_TRUE(pack->Bundles && pack->Bundles->Count() > 0);
  std::set<std::string> bundles;
  // Value() throws on an absent text, so a null in the bundle list fails the test here before any
  // obstacle is looked at.
  for (const auto& bundle : *pack->Bundles) bundles.insert(bundle.Value());
  ASSERT_TRUE(pack->WorldColorScheme);
  EXPECT_TRUE(IsColor(pack->WorldColorScheme->ObstaclesColor) && IsColor(pack->WorldColorScheme->RoadTintColor));
  ASSERT_TRUE(pack->Levels && pack->Levels->Count() >= 2);
  for (const auto& level : *pack->Levels) {
    ASSERT_TRUE(level && level->ObstacleList && level->ObstacleList->Count() > 0);
    // A level may leave its obstacle colour null or empty, while the pack's own two colours above
    // are required.
    EXPECT_TRUE(level->ObstaclesColor.IsNullOrEmpty() || IsColor(level->ObstaclesColor));
    for (const auto& obstacle : *level->ObstacleList) {
      ASSERT_TRUE(obstacle);
      // A null bundle is looked up as an empty name, which fails unless the pack lists such a name
      // itself.
      EXPECT_TRUE(bundles.count(obstacle->Bundle.ValueOr(""))) << obstacle->Bundle.ValueOr("null");
      EXPECT_FALSE(obstacle->Name.IsNullOrEmpty());
      // Zero is refused for the speed factor but allowed for the delay.
      EXPECT_GT(obstacle->SpeedCoef, 0);
      EXPECT_GE(obstacle->Delay, 0);
    }
  }
}

// Every localisation id the game looks up.
const char* const kGameIds[] = {
    "SID_SOUND", "SID_MUSIC", "SID_VIBRATION",
    "SID_ON", "SID_OFF", "SID_LANG",
    "SID_COMPLETEDAT", "SID_LEVEL_COMLETE", "SID_RANDOM_PACK",
    "SID_SOON", "SID_NO_INTERNET", "SID_DOWNLOAD",
    "SID_DOWNLOADING", "SID_UI_EXCLAMATION", "SID_NOTIFICATION_0_T",
    "SID_NOTIFICATION_0_D", "SID_NOTIFICATION_1_T", "SID_NOTIFICATION_1_D",
    "SID_NOTIFICATION_2_T", "SID_NOTIFICATION_2_D", "SID_SETTINGS",
    "SID_NAME", "SID_NAME_TOO_SHORT", "SID_NAME_TOO_LONG",
    "SID_NAME_BAD_CHARACTER", "SID_TERMS_OF_USE", "SID_PRIVACY_POLICY",
    "SID_RATE_GAME", "SID_RATE_TITLE", "SID_RATE_QUESTION",
    "SID_RATE", "SID_EXIT_QUESTION", "SID_YES",
    "SID_NO", "SID_OK", "SID_TERMS_TITLE",
    "SID_TERMS_TEXT", "SID_ACCEPT", "SID_ENTER_NAME",
    "SID_NAME_PLACEHOLDER", "SID_DOWNLOAD_QUESTION", "SID_STOP",
    "SID_HIGH_SCORES", "SID_LOADING", "SID_HIGH_SCORES_EMPTY",
    "SID_YOUR_PLACE", "SID_TAP_TO_START", "SID_TAP_TO_JUMP",
    "SID_TAP_TO_JUMP_HINT", "SID_BEST_SCORE", "SID_FEVER",
    "SID_FEVER_FULL", "SID_BACK", "SID_VIEW", "SID_GAME_OVER",
    "SID_CONTINUE_QUESTION", "SID_REVIVE", "SID_TAP_TO_TRY_AGAIN", "SID_TAP_TO_CONTINUE",
};

// Indexes a translation by id. A map would silently drop a repeated id, and the size checks that
// follow would not see it, so the result of emplace is tested: it is false for a duplicate, and
// the first text is kept. The list and its entries must not be null, and a null id or text throws
// from Value().
std::map<std::string, std::string> Texts(const std::shared_ptr<LocaleData>& locale) {
  std::map<std::string, std::string> texts;
  for (const auto& entry : *locale->Data) {
    EXPECT_TRUE(texts.emplace(entry->SID.Value(), entry->LString.Value()).second) << "twice: " << *entry->SID;
  }
  return texts;
}

TEST(ContentSettingsTest, BothTranslationsHoldEveryIdTheGameUses) {
  auto en = Load<LocaleData>("Locale_en.json");
  auto ru = Load<LocaleData>("Locale_ru.json");
  ASSERT_TRUE(en && ru);
  EXPECT_EQ(en->LanguageCode, "en");
  EXPECT_EQ(ru->LanguageCode, "ru");
  const auto english = Texts(en);
  const auto russian = Texts(ru);
  // Besides them, a name and a text for each of the five shipped packs.
  std::vector<std::string> ids(std::begin(kGameIds), std::end(kGameIds));
  // Adds ten ids, from SID_PACK_0_NAME to SID_PACK_4_TEXT. Shipping another pack means raising
  // this bound along with both locale files.
  for (int pack = 0; pack < 5; ++pack)
    for (const char* part : {"_NAME", "_TEXT"}) ids.push_back("SID_PACK_" + std::to_string(pack) + part);
  // Equal sizes, together with the lookup of each id below, mean that a translation holds these
  // ids and no others. A leftover or misspelt entry fails here.
  EXPECT_EQ(english.size(), ids.size());
  EXPECT_EQ(russian.size(), ids.size());
  for (const std::string& id : ids) {
    ASSERT_TRUE(english.count(id) && russian.count(id)) << id;
    EXPECT_FALSE(english.at(id).empty()) << id;
    EXPECT_FALSE(russian.at(id).empty()) << id;
  }
  // This stricter pass leaves out the pack names and texts, which may therefore read the same in
  // both languages. For the remaining ids, an English text copied into the Russian file is caught
  // by the inequality, and one reworded but not translated by the search for Cyrillic.
  for (const char* id : kGameIds) {
    ASSERT_TRUE(english.count(id) && russian.count(id)) << id;
    EXPECT_FALSE(english.at(id).empty()) << id;
    EXPECT_NE(english.at(id), russian.at(id)) << id;
    EXPECT_TRUE(HasCyrillic(russian.at(id))) << id << ": " << russian.at(id);
  }
  // The finish panel formats the level count into {0}; the exclamation word takes up to six
  // comma-separated variants, untrimmed.
  for (const auto* texts : {&english, &russian}) {
    EXPECT_NE(texts->at("SID_LEVEL_COMLETE").find("{0}"), std::string::npos);
    const std::string& words = texts->at("SID_UI_EXCLAMATION");
    // Six variants are separated by five commas, as in "a,b,c,d,e,f". A space after a comma would
    // become the first character of the next variant, hence the check below.
    EXPECT_EQ(std::count(words.begin(), words.end(), ','), 5) << words;
    EXPECT_EQ(words.find(", "), std::string::npos) << words;
  }
}

}  // namespace
