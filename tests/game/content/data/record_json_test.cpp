/*
 * Converts records to JSON text and back, and does the same for arrays of records wrapped in an
 * object under the key "Items". Successful cases compare whole strings, so key order, number
 * format and explicit nulls are part of what is fixed here. Failing cases compare part of the
 * exception's message, which for a wrong value carries the path to the field. Between them lie the
 * rules for input that is legal but incomplete: missing keys, unknown keys and null.
 */
#include "game/content/data/record_json.h"

#include <gtest/gtest.h>

#include "game/content/data/json_wrapper.h"
#include "game/content/data/records/records.h"

namespace {

using Brannoc::JsonError;
using Brannoc::JsonWrapper;
using Brannoc::RecordJson;
using CommonTypes::Text;
using namespace CommonTypes::GeneralTypes;
using namespace CommonTypes::Settings;
using namespace BrannocTypeDefs::Settings;
using namespace BrannocTypeDefs::User;
using Brannoc::ResourcesSettingsMd5Info;

// dump() without an indent adds no whitespace, so the expected literals in the tests must contain
// none either.
std::string Compact(const RecordJson::Value& v) { return v.dump(); }

// Gives each record type a function with the same signature, so that different types can sit in
// one table as plain function pointers.
template <class R>
std::string RoundTrip(const std::string& json) {
  return Compact(RecordJson::ToJson(RecordJson::Parse<R>(json)));
}

// Every record: its JSON text as written, read back and written again unchanged.
TEST(RecordJsonTest, EveryRecordWritesItsFieldNamesAndReadsBack) {
  // Each literal must be spelt just as the writer spells it: keys in field order and not sorted,
  // null fields present, whole floats as 6.0, large ones as 3e+38. Several numbers sit at the edge
  // of their field's type, such as 65535, -32768 and 2147483647. The Id 9007199254740993 is 2^53 +
  // 1, which a double cannot hold, so it survives only if it is handled as an integer throughout.
  const std::vector<std::pair<std::string, std::string (*)(const std::string&)>> cases = {
      {R"({"F1":0.75,"F2":1.5})", &RoundTrip<FloatPair>},
      {R"({"I1":-3,"I2":7})", &RoundTrip<IntInt>},
      {R"({"S":"x","I":4})", &RoundTrip<StrInt>},
      {R"({"Str1":"FF0000","Str2":null})", &RoundTrip<StrPair>},
      {R"({"Type":2,"Amount":{"I1":10,"I2":2147483647}})", &RoundTrip<Resource>},
      {R"({"Name":"base"})", &RoundTrip<BaseSettings>},
      {R"({"LanguageCode":"ru","Data":[{"SID":"SID_ON","LString":"Вкл"},null]})", &RoundTrip<LocaleData>},
      {R"({"SID":"SID_OFF","LString":""})", &RoundTrip<LocaleEntry>},
      {R"({"name":"GeneralSettings","md5":"d41d8cd98f00b204e9800998ecf8427e"})", &RoundTrip<SettingsMeta>},
      {R"({"Name":"Default","NumCoinsAtStart":1,"NumCoinsPerCoinObj":2,"LevelRateUsShowFirstTime":65535,"HighScoreCount":-4,)"
       R"("RandomSpeedRange":{"F1":0.8,"F2":1.3},"FeverSettings":{"MaxFever":6.0,"AddFever":2.0,"IncreaseTimeFull":0.6,)"
       R"("DecreaseTimeFull":7.0,"PointsCoef":2.0},"TapticSettings":{"TapticOn":true,"TapticLength":40,"TapticAmp":120},)"
       R"("UIColorScheme":{"BasicUIColor":"2EC4B6","LoaderBetweenColor":null,"RandomLevelColors":[{"Str1":"A","Str2":"B"}]},)"
       R"("AdSettings":{"BannerFreeAmount":-32768,"AdsFreeAmount":32767,"SecondsBetweenInterstitials":45,"SecondsBetweenRewardedAds":30},)"
       R"("CameraZoomRotation":{"AllowCameraRotation":false,"ZoomSpeed":100.0,"ZoomUpperLimit":12.0,"ZoomLowerLimit":4.0,)"
       R"("RotationSpeed":0.5,"RotationXUpperLimit":17.0,"RotationXLowerLimit":-17.0,"RotationYUpperLimit":12.0,)"
       R"("RotationYLowerLimit":-12.0,"RotationDist":1.0}})",
       &RoundTrip<GeneralSettings>},
      {R"({"MaxFever":6.0,"AddFever":2.0,"IncreaseTimeFull":0.6,"DecreaseTimeFull":7.0,"PointsCoef":2.0})", &RoundTrip<FeverSettings>},
      {R"({"TapticOn":false,"TapticLength":0,"TapticAmp":-1})", &RoundTrip<TapticSettingsInfo>},
      {R"({"BasicUIColor":null,"LoaderBetweenColor":"","RandomLevelColors":null})", &RoundTrip<UIColorScheme>},
      {R"({"BannerFreeAmount":1,"AdsFreeAmount":1,"SecondsBetweenInterstitials":20,"SecondsBetweenRewardedAds":20})", &RoundTrip<AdSettings>},
      {R"({"name":"LevelPack_3","md5":"ab","Num":3})", &RoundTrip<LevelPackMeta>},
      {R"({"Num":0,"Bundles":["obstacles",null],"Levels":[{"ObstaclesColor":"AA0000","RoadTintColor":null,)"
       R"("ObstacleList":[{"Bundle":"obstacles","Name":"Hammer","SpeedCoef":1.25,"Delay":0.1}]}],)"
       R"("WorldColorScheme":{"ObstaclesColor":"334455","RoadTintColor":"667788"}})",
       &RoundTrip<LevelPack>},
      {R"({"ObstaclesColor":"","RoadTintColor":"","ObstacleList":[]})", &RoundTrip<LevelInfo>},
      {R"({"Bundle":null,"Name":"Spinner","SpeedCoef":-0.5,"Delay":3e+38})", &RoundTrip<ObstacleInfo>},
      {R"({"ObstaclesColor":null,"RoadTintColor":"00FF00"})", &RoundTrip<WorldColorScheme>},
      {R"({"Id":9007199254740993,"Password":"p@ss"})", &RoundTrip<AuthData>},
      {R"({"Id":-1,"Name":"Ann","Score":2147483647})", &RoundTrip<HighScore>},
      {R"({"GeneralSettings":{"name":"GeneralSettings","md5":"aa"},"LevelSettings":[{"name":"LevelPack_0","md5":"bb","Num":0}],)"
       R"("LocaleSettings":[{"name":"Locale_en","md5":"cc"}],"Version":"0.1.0","BundlesList":["obstacles"]})",
       &RoundTrip<ResourcesSettingsMd5Info>},
  };
  for (const auto& [json, round_trip] : cases) EXPECT_EQ(round_trip(json), json);
}

TEST(RecordJsonTest, AbsentValuesAreNullAndFloatsAreShortest) {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = 2;
  // Null fields are written as keys with the value null, not left out. A null record pointer
  // becomes a bare null.
  EXPECT_EQ(Compact(RecordJson::ToJson(pack)), R"({"Num":2,"Bundles":null,"Levels":null,"WorldColorScheme":null})");
  EXPECT_EQ(Compact(RecordJson::ToJson(std::shared_ptr<LevelPack>())), "null");

  // Widened to a double, 0.6f is about 0.6000000238, so the writer has to look for the shortest
  // digits that identify the float, not the double, to print 0.6.
  auto fever = std::make_shared<FeverSettings>(FeverSettings{6, 2, 0.6f, 7, 2});
  EXPECT_EQ(Compact(RecordJson::ToJson(fever)), R"({"MaxFever":6.0,"AddFever":2.0,"IncreaseTimeFull":0.6,"DecreaseTimeFull":7.0,"PointsCoef":2.0})");
  // 0.6 read back is the float nearest 0.6, bit for bit.
  EXPECT_EQ(RecordJson::Parse<FeverSettings>(Compact(RecordJson::ToJson(fever)))->IncreaseTimeFull, 0.6f);
}

// A missing key leaves the field as the default constructor set it, and an unknown key is skipped
// whatever is nested in it. Older and newer files can therefore be read by the same code.
TEST(RecordJsonTest, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  auto locale = RecordJson::Parse<LocaleData>(R"({"LanguageCode":"en","Comment":{"deep":[1,2,3]}})");
  ASSERT_TRUE(locale);
  EXPECT_EQ(locale->LanguageCode, "en");
  ASSERT_TRUE(locale->Data);  // as the constructor made it
  EXPECT_EQ(locale->Data->Count(), 0);
  // An explicit null is not the same as a missing key: it replaces the empty list made by the
  // constructor, so code reading Data has to allow for a null list.
  EXPECT_EQ(RecordJson::Parse<LocaleData>(R"({"Data":null})")->Data, nullptr);

  auto ads = RecordJson::Parse<AdSettings>(R"({"AdsFreeAmount":3})");
  EXPECT_EQ(ads->AdsFreeAmount, 3);
  EXPECT_EQ(ads->SecondsBetweenInterstitials, 0);
  // A top-level null is valid input and gives a null pointer without throwing, so callers must
  // test the result as well as handle JsonError.
  EXPECT_EQ(RecordJson::Parse<AdSettings>("null"), nullptr);
}

// The numbers fit a list filled by adding one item at a time: capacity goes to 4, then to 8 at the
// fifth item, and the version counts five additions. Reserving exact room or assigning the items
// in bulk while reading would break this.
TEST(RecordJsonTest, ListsReadFromJsonGrowAsCodeBuiltListsDo) {
  auto pack = RecordJson::Parse<LevelPack>(R"({"Bundles":["a","b","c","d","e"]})");
  EXPECT_EQ(pack->Bundles->Count(), 5);
  EXPECT_EQ(pack->Bundles->Capacity(), 8);
  EXPECT_EQ(pack->Bundles->Version(), 5);
}

TEST(RecordJsonTest, WrongValuesAreErrorsNamingWhere) {
  // Where a value has the wrong type or range, the message starts with the record type and goes
  // down by field name and list index. Malformed text fails before any field is reached and so has
  // no such path. 2147483648 is one above the 32-bit maximum. 1e39 fits a double but not a float,
  // whereas -5e606 is too large even for a double and is stopped by the parser itself.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"Num":"1"})", "LevelPack.Num: expected an integer, found string"},
      {R"({"Num":1.5})", "LevelPack.Num: expected an integer, found a fractional number"},
      {R"({"Num":2147483648})", "LevelPack.Num: integer 2147483648 is out of the range -2147483648..2147483647"},
      {R"({"Num":-2147483649})", "LevelPack.Num: integer -2147483649 is out of the range"},
      {R"({"Bundles":"a"})", "LevelPack.Bundles: expected an array or null, found string"},
      {R"({"Bundles":[1]})", "LevelPack.Bundles[0]: expected a string or null, found number"},
      {R"({"Levels":[{"ObstacleList":[{"SpeedCoef":"fast"}]}]})", "LevelPack.Levels[0].ObstacleList[0].SpeedCoef: expected a number, found string"},
      {R"({"Levels":[{"ObstacleList":[{"Delay":1e39}]}]})", "LevelPack.Levels[0].ObstacleList[0].Delay: number 1e+39 is out of the range of a 32-bit float"},
      {R"({"WorldColorScheme":[]})", "LevelPack.WorldColorScheme: expected an object or null, found array"},
      {R"([])", "LevelPack: expected an object or null, found array"},
      {R"({"Num":1,})", "syntax error"},
      {R"({"Num":-5e606})", "number overflow parsing '-5e606'"},
      {"", "syntax error"},
  };
  for (const auto& [json, message] : cases) {
    try {
      (void)RecordJson::Parse<LevelPack>(json);
      ADD_FAILURE() << json << " was read";
    } catch (const JsonError& e) {
      // The expected text only has to occur somewhere in the message, which is why the case for
      // -2147483649 can stop before the bounds.
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << json << ": " << e.what();
    }
  }
  // 40000 is above 32767, the limit of a signed 16-bit field, and -1 is below zero for an unsigned
  // one. Neither is narrowed to fit. The two lines after these show that a number is not taken for
  // a boolean, and that a numeric field does not accept null as texts, lists and records do.
  EXPECT_THROW(RecordJson::Parse<AdSettings>(R"({"BannerFreeAmount":40000})"), JsonError);
  EXPECT_THROW(RecordJson::Parse<GeneralSettings>(R"({"LevelRateUsShowFirstTime":-1})"), JsonError);
  EXPECT_THROW(RecordJson::Parse<TapticSettingsInfo>(R"({"TapticOn":1})"), JsonError);
  EXPECT_THROW(RecordJson::Parse<FeverSettings>(R"({"MaxFever":null})"), JsonError);
}

// A null element keeps its place in the vector as a null pointer, so indexes match the JSON array
// and callers must check each element. An element with keys missing is still built, with the
// absent text left null.
TEST(JsonWrapperTest, ReadsTheItemsArray) {
  auto metas = JsonWrapper::FromJson<LevelPackMeta>(std::string("{\"Items\":") + R"([{"name":"x","md5":"a","Num":0},null,{"Num":2}])" + "}");
  ASSERT_TRUE(metas);
  ASSERT_EQ(metas->size(), 3u);
  EXPECT_EQ((*metas)[0]->md5, "a");
  EXPECT_EQ((*metas)[1], nullptr);
  EXPECT_EQ((*metas)[2]->Num, 2);
  EXPECT_FALSE((*metas)[2]->name.HasValue());

  // No "Items" key and a null one both give a null result, while an empty array gives a vector
  // with nothing in it. Callers can thus tell "no list" from "an empty list", but must check the
  // pointer before using it.
  EXPECT_FALSE(JsonWrapper::FromJson<SettingsMeta>(R"({"Other":[]})"));
  EXPECT_FALSE(JsonWrapper::FromJson<SettingsMeta>(R"({"Items":null})"));
  EXPECT_TRUE(JsonWrapper::FromJson<SettingsMeta>(R"({"Items":[]})")->empty());
  EXPECT_THROW(JsonWrapper::FromJson<SettingsMeta>("{\"Items\":" + std::string("") + "}"), JsonError);  // an empty answer
  // "Items" must hold an array and the top level must be an object, so a bare array has to be
  // wrapped before it is passed in.
  EXPECT_THROW(JsonWrapper::FromJson<SettingsMeta>(R"({"Items":{}})"), JsonError);
  EXPECT_THROW(JsonWrapper::FromJson<SettingsMeta>(R"([1])"), JsonError);
  // Inside a wrapped array the error path starts at Items[0] and not at the record's type name,
  // unlike errors from RecordJson::Parse.
  try {
    (void)JsonWrapper::FromJson<SettingsMeta>(R"({"Items":[{"md5":5}]})");
    ADD_FAILURE();
  } catch (const JsonError& e) {
    EXPECT_NE(std::string(e.what()).find("Items[0].md5: expected a string or null, found number"), std::string::npos) << e.what();
  }
}

// Null pointers are written as null and not skipped, so the array read back has the same length:
// two elements here, the second one null.
TEST(JsonWrapperTest, WritesTheItemsArray) {
  std::vector<std::shared_ptr<SettingsMeta>> metas = {std::make_shared<SettingsMeta>("GeneralSettings", "ab"), nullptr};
  const std::string json = JsonWrapper::ToJson(metas);
  EXPECT_EQ(json, R"({"Items":[{"name":"GeneralSettings","md5":"ab"},null]})");
  EXPECT_EQ(JsonWrapper::FromJson<SettingsMeta>(json)->size(), 2u);
}

}  // namespace
