/*
 * Tests the binary settings format in both directions: records are encoded and compared byte for
 * byte with streams built by hand, and hand-built streams are decoded and inspected. StreamBuilder
 * writes one record per call, so a test can also produce streams the encoder would not write.
 * Sample builders supply records for round trips, cuts and bit damage. Three outcomes are kept
 * apart: a record, a null result for a well-formed stream of another class, and a
 * BinaryDecodeError with an offset for a malformed one. The last tests cover decoder limits,
 * encoder refusals and list growth.
 */
#include "game/content/data/binary_serializer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "game/content/data/records/records.h"
#include "tests/support/stream_builder.h"

namespace {

using namespace Brannoc::Testing;
using CommonTypes::ItemsArray;
using CommonTypes::List;
using CommonTypes::RecordList;
using CommonTypes::Text;
using CommonTypes::TextList;
using CommonTypes::GeneralTypes::FloatPair;
using CommonTypes::GeneralTypes::StrPair;
using CommonTypes::Settings::LocaleData;
using CommonTypes::Settings::LocaleEntry;
using CommonTypes::Settings::SettingsMeta;
using CommonTypes::Utils::BinaryDecodeError;
using CommonTypes::Utils::BinaryEncodeError;
using CommonTypes::Utils::BinarySerializer;
using CommonTypes::Utils::DecodeLimits;
using namespace BrannocTypeDefs::Settings;
using Brannoc::ResourcesSettingsMd5Info;

// Class names as the stream spells them, with dots between the parts. The library is not part of
// the name; class records refer to it by number.
const std::string kLocaleDataClass = "CommonTypes.Settings.LocaleData";
const std::string kLocaleEntryClass = "CommonTypes.Settings.LocaleEntry";

// Both texts are made from literals, so they are separate text objects even when equal, and the
// encoder gives each its own number.
std::shared_ptr<LocaleEntry> Entry(const char* sid, const char* text) {
  auto entry = std::make_shared<LocaleEntry>();
  entry->SID = sid;
  entry->LString = text;
  return entry;
}

// The stream of a LocaleData "en" whose list (capacity 4) holds the given entries, as the encoder
// must number it: header; library 2; root 1; "en" 3; list 4; array 5; then each entry takes the
// next number when its slot is written (6, 7, ...), and the entries' strings follow.
std::vector<uint8_t> LocaleStream(const std::vector<std::pair<std::string, std::string>>& entries) {
  const auto n = static_cast<int32_t>(entries.size());
  StreamBuilder s;
  s.Header(1).Library(2, kCommonTypes);
  s.Class(1, kLocaleDataClass, {M::Str("LanguageCode"), M::Sys("Data", ListOf(kLocaleEntryClass, kCommonTypes))}, 2);
  // The root's two member values in declared order: the language text is written in place, the
  // list as a reference to the record that follows.
  s.Str(3, "en").Ref(4);
  // The first n is the list's count and the second its version. They are equal because a list
  // built by n calls to Add has version n.
  s.ListClass(4, kLocaleEntryClass, kCommonTypes, 2).Ref(5).Int32(n).Int32(n);
  s.ClassArray(5, 4, kLocaleEntryClass, 2);
  for (int32_t i = 0; i < n; ++i) s.Ref(6 + i);
  // The array has four slots, so this helper takes zero to four entries. A full array gets no null
  // record, one free slot a single null, and more free slots one run.
  const int32_t empty = 4 - n;
  if (empty == 1) s.Null();
  if (empty > 1) s.Nulls(empty);
  for (int32_t i = 0; i < n; ++i) {
    // The first entry carries the class name and member names; later ones only point to number 6
    // for them. A later entry with full metadata would decode too, but would not match the
    // encoder's bytes.
    if (i == 0) s.Class(6, kLocaleEntryClass, {M::Str("SID"), M::Str("LString")}, 2);
    else s.ClassWithId(6 + i, 6);
    const auto& [sid, text] = entries[static_cast<std::size_t>(i)];
    // Strings are numbered after all the entries. With two entries, the first has 8 and 9 and the
    // second 10 and 11.
    s.Str(6 + n + 2 * i, sid).Str(6 + n + 2 * i + 1, text);
  }
  s.End();
  return s.bytes;
}

TEST(BinarySerializerTest, LocaleDataExampleIsWrittenRecordByRecord) {
  auto data = std::make_shared<LocaleData>();
  data->LanguageCode = "en";
  // A new LocaleData already has an empty list, so Add needs no setup. The first Add raises its
  // capacity from 0 to 4, which is the array length LocaleStream expects.
  data->Data->Add(Entry("SID_SOUND", "Sound"));

  const std::vector<uint8_t> expected = LocaleStream({{"SID_SOUND", "Sound"}});
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(data), expected));

  // A second entry takes number 7 when its slot is written; its record is ClassWithId 7 naming the
  // first entry's metadata, 6, and the first entry's strings are then 8 and 9.
  data->Data->Add(Entry("SID_MUSIC", "Music"));
  const std::vector<uint8_t> two = LocaleStream({{"SID_SOUND", "Sound"}, {"SID_MUSIC", "Music"}});
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(data), two));
}

// Byte equality after decoding needs more than the entries: the list must also keep the capacity
// and version it had in the stream.
TEST(BinarySerializerTest, LocaleDataExampleDecodesAndReencodesToTheSameBytes) {
  const std::vector<uint8_t> stream = LocaleStream({{"SID_SOUND", "Sound"}, {"SID_MUSIC", "Music"}});
  auto data = BinarySerializer::FromByteArray<LocaleData>(stream);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->LanguageCode, "en");
  ASSERT_TRUE(data->Data);
  EXPECT_EQ(data->Data->Count(), 2);
  EXPECT_EQ(data->Data->Capacity(), 4);
  // The version is taken from the stream, not counted while decoding.
  EXPECT_EQ(data->Data->Version(), 2);
  EXPECT_EQ((*data->Data)[1]->SID, "SID_MUSIC");
  EXPECT_EQ((*data->Data)[1]->LString, "Music");
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(data), stream));
}

// Gives the members values that a careless reader would change: a negative number, a 16-bit
// maximum, an empty text, a null list slot and an absent text.
std::shared_ptr<GeneralSettings> FullGeneralSettings() {
  auto s = std::make_shared<GeneralSettings>();
  s->Name = "Default";
  s->NumCoinsAtStart = -3;
  s->NumCoinsPerCoinObj = 7;
  // The largest unsigned 16-bit value; read as a signed 16-bit number it would come back as -1.
  s->LevelRateUsShowFirstTime = 65535;
  s->HighScoreCount = 100;
  s->RandomSpeedRange = std::make_shared<FloatPair>(FloatPair{0.75f, 1.5f});
  s->FeverSettings = std::make_shared<FeverSettings>(FeverSettings{6, 2, 0.6f, 7, 2});
  s->TapticSettings = std::make_shared<TapticSettingsInfo>(TapticSettingsInfo{true, 40, 120});
  s->UIColorScheme = std::make_shared<UIColorScheme>();
  s->UIColorScheme->BasicUIColor = "00AABB";
  // Set but empty, which the format keeps distinct from a text that was never set.
  s->UIColorScheme->LoaderBetweenColor = "";
  s->UIColorScheme->RandomLevelColors = std::make_shared<RecordList<StrPair>>();
  s->UIColorScheme->RandomLevelColors->Add(std::make_shared<StrPair>("FF0000", "00FF00"));
  s->UIColorScheme->RandomLevelColors->Add(nullptr);
  // The pair itself is present and only its second text is absent, unlike the null slot before it.
  s->UIColorScheme->RandomLevelColors->Add(std::make_shared<StrPair>("0000FF", Text()));
  s->AdSettings = std::make_shared<AdSettings>(AdSettings{-1, 2, 45, 30});
  s->CameraZoomRotation = std::make_shared<CameraZoomRotation>(CameraZoomRotation{true, 100, 12, 4, 0.5f, 17, -17, 12, -12, 1});
  return s;
}

// A pack small enough to cut or damage at every byte, yet with nested lists, absent and empty
// texts, and repeated classes.
std::shared_ptr<LevelPack> SmallPack() {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = 3;
  pack->Bundles = CommonTypes::MakeList<Text>({"obstacles_a", Text(), "obstacles_b"});
  pack->Levels = std::make_shared<RecordList<LevelInfo>>();
  for (int l = 0; l < 3; ++l) {
    auto level = std::make_shared<LevelInfo>();
    // Level 0 has both colors, level 1 has an absent and an empty one, and level 2 has an absent
    // and a set one.
    level->ObstaclesColor = l == 0 ? Text("AA0000") : Text();
    level->RoadTintColor = l == 1 ? Text("") : Text("101010");
    level->ObstacleList = std::make_shared<RecordList<ObstacleInfo>>();
    // The levels get one, two and three obstacles, six in total, so the inner lists differ in
    // length and in free slots.
    for (int o = 0; o < l + 1; ++o) {
      auto obstacle = std::make_shared<ObstacleInfo>("Hammer", 1.0f + 0.25f * static_cast<float>(o));
      obstacle->Bundle = "obstacles_a";
      obstacle->Delay = 0.1f * static_cast<float>(o);
      level->ObstacleList->Add(obstacle);
    }
    pack->Levels->Add(level);
  }
  pack->WorldColorScheme = std::make_shared<WorldColorScheme>(WorldColorScheme{"334455", "667788"});
  return pack;
}

// The index mixes a single record, a list of derived records, a list of base records and a list of
// texts. The checksums are plain texts to the serializer, so their differing lengths do not
// matter.
std::shared_ptr<ResourcesSettingsMd5Info> SmallIndex() {
  auto index = std::make_shared<ResourcesSettingsMd5Info>();
  index->GeneralSettings = std::make_shared<SettingsMeta>("GeneralSettings", "0123456789abcdef0123456789abcdef");
  index->LevelSettings = std::make_shared<RecordList<LevelPackMeta>>();
  index->LevelSettings->Add(std::make_shared<LevelPackMeta>("LevelPack_0", "aa", 0));
  index->LevelSettings->Add(std::make_shared<LevelPackMeta>("LevelPack_1", "bb", 1));
  index->LocaleSettings = std::make_shared<RecordList<SettingsMeta>>();
  index->LocaleSettings->Add(std::make_shared<SettingsMeta>("Locale_en", "cc"));
  index->Version = "0.1.0";
  index->BundlesList = CommonTypes::MakeList<Text>({"obstacles_a"});
  return index;
}

TEST(BinarySerializerTest, GeneralSettingsRoundTripKeepsEveryField) {
  auto original = FullGeneralSettings();
  const auto bytes = BinarySerializer::ToByteArray(original);
  auto back = BinarySerializer::FromByteArray<GeneralSettings>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Name, "Default");
  EXPECT_EQ(back->NumCoinsAtStart, -3);
  EXPECT_EQ(back->LevelRateUsShowFirstTime, 65535);
  EXPECT_EQ(back->HighScoreCount, 100);
  EXPECT_FLOAT_EQ(back->RandomSpeedRange->F2, 1.5f);
  EXPECT_FLOAT_EQ(back->FeverSettings->IncreaseTimeFull, 0.6f);
  EXPECT_TRUE(back->TapticSettings->TapticOn);
  EXPECT_EQ(back->TapticSettings->TapticAmp, 120);
  EXPECT_EQ(back->UIColorScheme->BasicUIColor, "00AABB");
  EXPECT_TRUE(back->UIColorScheme->LoaderBetweenColor.HasValue());  // empty, not absent
  ASSERT_EQ(back->UIColorScheme->RandomLevelColors->Count(), 3);
  // A null slot inside the count stays a slot: the list still has three items and the third keeps
  // its position.
  EXPECT_EQ((*back->UIColorScheme->RandomLevelColors)[1], nullptr);
  EXPECT_FALSE((*back->UIColorScheme->RandomLevelColors)[2]->Str2.HasValue());
  EXPECT_EQ(back->AdSettings->BannerFreeAmount, -1);
  EXPECT_EQ(back->AdSettings->SecondsBetweenInterstitials, 45);
  EXPECT_FLOAT_EQ(back->CameraZoomRotation->RotationXLowerLimit, -17);
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(back), bytes));

  // The root's library is registered first (2), then that of the first member of another library.
  StreamBuilder prefix;
  prefix.Header(1).Library(2, kBrannocTypeDefs).Library(3, kCommonTypes);
  // Guards the comparison below, which reads as many bytes from the stream as the prefix holds.
  ASSERT_GT(bytes.size(), prefix.bytes.size());
  EXPECT_TRUE(std::equal(prefix.bytes.begin(), prefix.bytes.end(), bytes.begin()));
}

// A pack big enough that its decoded objects fill several of the decoder's memory chunks, with
// long texts (kept outside the strings themselves) among short ones.
std::shared_ptr<LevelPack> BigPack(int levels, int obstacles_per_level) {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = 9;
  pack->Bundles = CommonTypes::MakeList<Text>({"obstacles", "obstacles_winter_special"});
  pack->Levels = std::make_shared<RecordList<LevelInfo>>();
  for (int l = 0; l < levels; ++l) {
    auto level = std::make_shared<LevelInfo>();
    // Six digits for any level number used here, which makes this one of the short texts; the
    // obstacle names are the long ones.
    level->ObstaclesColor = Text(std::to_string(100000 + l));
    level->ObstacleList = std::make_shared<RecordList<ObstacleInfo>>();
    for (int o = 0; o < obstacles_per_level; ++o) {
      // The name holds both indexes, so ExpectLevel can tell an obstacle that was mixed up with
      // another or overwritten.
      auto obstacle = std::make_shared<ObstacleInfo>(Text("Obstacle number " + std::to_string(o) + " of level " + std::to_string(l)),
                                                     static_cast<float>(o));
      // Odd obstacles share the pack's text object, so their bundle is a reference in the stream.
      // Even ones write an equal text again under a new number.
      obstacle->Bundle = o % 2 ? pack->Bundles->operator[](1) : Text("obstacles");  // shared, or a string of its own
      level->ObstacleList->Add(obstacle);
    }
    pack->Levels->Add(level);
  }
  return pack;
}

// Rebuilds the texts and numbers BigPack gave this level. A failed ASSERT leaves just this helper,
// so the calling test goes on.
void ExpectLevel(const LevelInfo& level, int l, int obstacles) {
  EXPECT_EQ(level.ObstaclesColor, std::to_string(100000 + l));
  ASSERT_TRUE(level.ObstacleList);
  ASSERT_EQ(level.ObstacleList->Count(), obstacles);
  for (int o = 0; o < obstacles; ++o) {
    const auto& obstacle = (*level.ObstacleList)[o];
    ASSERT_TRUE(obstacle);
    EXPECT_EQ(obstacle->Name, "Obstacle number " + std::to_string(o) + " of level " + std::to_string(l));
    EXPECT_EQ(obstacle->SpeedCoef, static_cast<float>(o));
    EXPECT_EQ(obstacle->Bundle, o % 2 ? "obstacles_winter_special" : "obstacles");
  }
}

// Parts of a decoded file are held while the rest is dropped and more files are decoded. If a held
// part did not keep its memory alive, the later decodings could overwrite it and the checks would
// see other texts.
TEST(BinarySerializerTest, DecodedRecordsLiveAsLongAsAnyPartIsHeld) {
  const std::vector<uint8_t> bytes = BinarySerializer::ToByteArray(BigPack(120, 60));
  // Half a stream fails after many records have been made, so the cleanup of a partly decoded file
  // is exercised as well.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));

  // One level kept from a pack that is dropped at once, and a whole pack kept.
  std::shared_ptr<LevelInfo> level = (*BinarySerializer::FromByteArray<LevelPack>(bytes)->Levels)[37];
  std::shared_ptr<LevelPack> pack = BinarySerializer::FromByteArray<LevelPack>(bytes);
  std::shared_ptr<ObstacleInfo> obstacle = (*(*pack->Levels)[5]->ObstacleList)[3];

  // Later decodings, failed and whole, reuse the memory that dropped files leave behind.
  for (int i = 0; i < 4; ++i) {
    EXPECT_THROW(BinarySerializer::FromByteArray<LevelPack>(cut), BinaryDecodeError);
    ASSERT_TRUE(BinarySerializer::FromByteArray<LevelPack>(bytes));
  }
  ExpectLevel(*level, 37, 60);
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(pack), bytes));

  // Dropping the pack leaves the obstacle taken from it intact.
  pack.reset();
  (void)BinarySerializer::FromByteArray<LevelPack>(bytes);
  EXPECT_EQ(obstacle->Name, "Obstacle number 3 of level 5");
  // Obstacle 3 is odd, so this text is the one shared with the pack's bundle list. It must outlive
  // the pack that was reset.
  EXPECT_EQ(obstacle->Bundle, "obstacles_winter_special");
}

TEST(BinarySerializerTest, FilesDecodeOnManyThreadsAndAreDroppedOnAnother) {
  const std::vector<uint8_t> bytes = BinarySerializer::ToByteArray(BigPack(40, 30));
  std::vector<std::shared_ptr<LevelPack>> packs(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < packs.size(); ++t)
    threads.emplace_back([&, t] {
      // Each thread writes its own element and the vector is not resized meanwhile, so no lock is
      // needed. The second and third assignments also drop the previous pack on the thread that
      // decoded it.
      for (int i = 0; i < 3; ++i) packs[t] = BinarySerializer::FromByteArray<LevelPack>(bytes);
    });
  for (auto& thread : threads) thread.join();
  for (const auto& pack : packs) {
    ASSERT_TRUE(pack);
    EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(pack), bytes));
  }
  // Records decoded here and released by another thread.
  std::thread([kept = std::move(packs)]() mutable { kept.clear(); }).join();
  // Decoding must still work here after another thread has released the records.
  EXPECT_TRUE(BinarySerializer::FromByteArray<LevelPack>(bytes));
}

TEST(BinarySerializerTest, EncodingIntoABufferReplacesWhatItHeld) {
  const auto pack = SmallPack();
  const std::vector<uint8_t> expected = BinarySerializer::ToByteArray(pack);
  // Covers an empty buffer, one that must grow, one of the exact size and one that must shrink.
  // Any byte left from the filling makes the comparison fail.
  for (const std::size_t held : {std::size_t{0}, std::size_t{3}, expected.size(), expected.size() * 3}) {
    std::vector<uint8_t> out(held, 0xEE);
    BinarySerializer::ToByteArray(pack, out);
    EXPECT_TRUE(SameBytes(out, expected)) << held << " bytes held before";
  }
  // A record that cannot be encoded leaves the buffer empty, not half written.
  auto entry = std::make_shared<LocaleEntry>();
  // A valid first member, so that encoding has got past it when the second one fails.
  entry->SID = "fine";
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so the text is not
  // valid UTF-8.
  entry->LString = std::string("\xC3\x28", 2);
  std::vector<uint8_t> out(100, 0xEE);
  EXPECT_THROW(BinarySerializer::ToByteArray(entry, out), BinaryEncodeError);
  EXPECT_TRUE(out.empty());
}

// Full records are paired with default ones, and a list without entries with one whose four slots
// are all used. The last two cover the longest null run of the helper and no run at all.
TEST(BinarySerializerTest, EveryRootRoundTripsToTheSameBytes) {
  const std::vector<std::vector<uint8_t>> streams = {
      BinarySerializer::ToByteArray(FullGeneralSettings()), BinarySerializer::ToByteArray(std::make_shared<GeneralSettings>()),
      BinarySerializer::ToByteArray(SmallPack()),           BinarySerializer::ToByteArray(std::make_shared<LevelPack>()),
      BinarySerializer::ToByteArray(SmallIndex()),          BinarySerializer::ToByteArray(std::make_shared<ResourcesSettingsMd5Info>()),
      LocaleStream({}),                                     LocaleStream({{"a", ""}, {"b", "c"}, {"d", "e"}, {"f", "g"}}),
  };
  for (const auto& stream : streams) {
    // Every bit is set, so a root of any known class is accepted and one loop can serve all the
    // streams.
    const auto accept = CommonTypes::Schema::ClassMask{~0ull};
    const auto root = BinarySerializer::Decode(stream, accept);
    ASSERT_TRUE(root.Record);
    // Encode gets the class that Decode found, since the record is passed here as a bare pointer
    // without a static type.
    EXPECT_TRUE(SameBytes(BinarySerializer::Encode(root.Class, root.Record.get()), stream));
  }
}

// An empty list has to come back as a list with count 0, and an absent one as null. Code that
// reads packs can tell the two apart.
TEST(BinarySerializerTest, AbsentValuesStayAbsentAndEmptyOnesEmpty) {
  auto pack = std::make_shared<LevelPack>();
  pack->Bundles = std::make_shared<TextList>();  // empty list
  pack->Levels = nullptr;                        // absent list
  auto back = BinarySerializer::FromByteArray<LevelPack>(BinarySerializer::ToByteArray(pack));
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->Bundles);
  EXPECT_EQ(back->Bundles->Count(), 0);
  EXPECT_EQ(back->Bundles->Capacity(), 0);
  EXPECT_EQ(back->Levels, nullptr);
  EXPECT_EQ(back->WorldColorScheme, nullptr);
}

TEST(BinarySerializerTest, SharedStringIsWrittenOnceAndReferencedAfter) {
  // An entry whose LString is the same string object as its SID.
  StreamBuilder s;
  s.Header(1).Library(2, kCommonTypes);
  // The second member is a reference to number 3 and not a second string record. Decoding must
  // give both members one text object, or encoding again would write the text twice.
  s.Class(1, kLocaleEntryClass, {M::Str("SID"), M::Str("LString")}, 2).Str(3, "SID_ON").Ref(3).End();
  auto entry = BinarySerializer::FromByteArray<LocaleEntry>(s.bytes);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->LString, "SID_ON");
  EXPECT_TRUE(entry->SID.IsSameObject(entry->LString));
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(entry), s.bytes));

  // Equal but distinct strings are written twice.
  auto distinct = std::make_shared<LocaleEntry>();
  // Two assignments from literals make two objects. The encoder goes by identity and not by
  // content, so they take numbers 3 and 4.
  distinct->SID = "SID_ON";
  distinct->LString = "SID_ON";
  StreamBuilder twice;
  twice.Header(1).Library(2, kCommonTypes);
  twice.Class(1, kLocaleEntryClass, {M::Str("SID"), M::Str("LString")}, 2).Str(3, "SID_ON").Str(4, "SID_ON").End();
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(distinct), twice.bytes));
}

TEST(BinarySerializerTest, SharedRecordsAndListsStayShared) {
  auto pair = std::make_shared<StrPair>("111111", "222222");
  auto settings = std::make_shared<GeneralSettings>();
  settings->UIColorScheme = std::make_shared<UIColorScheme>();
  // The same pair fills both slots. The stream holds it once and the second slot refers to the
  // same number.
  settings->UIColorScheme->RandomLevelColors = CommonTypes::MakeList<std::shared_ptr<StrPair>>({pair, pair});

  const auto bytes = BinarySerializer::ToByteArray(settings);
  auto back = BinarySerializer::FromByteArray<GeneralSettings>(bytes);
  ASSERT_TRUE(back);
  const auto& colors = *back->UIColorScheme->RandomLevelColors;
  EXPECT_EQ(colors[0], colors[1]);  // one object, reached twice
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(back), bytes));

  // Two lists sharing one slot array (as the runtime's empty lists do) keep sharing it.
  auto pack = std::make_shared<LevelPack>();
  pack->Levels = std::make_shared<RecordList<LevelInfo>>();
  auto empty_array = std::make_shared<ItemsArray<std::shared_ptr<ObstacleInfo>>>(0);
  for (int i = 0; i < 2; ++i) {
    auto level = std::make_shared<LevelInfo>();
    // The arguments are the shared array, the count and the version. Both lists are separate
    // objects over one array of length zero.
    level->ObstacleList = std::make_shared<RecordList<ObstacleInfo>>(empty_array, 0, 0);
    pack->Levels->Add(level);
  }
  const auto pack_bytes = BinarySerializer::ToByteArray(pack);
  auto pack_back = BinarySerializer::FromByteArray<LevelPack>(pack_bytes);
  ASSERT_TRUE(pack_back);
  EXPECT_EQ((*pack_back->Levels)[0]->ObstacleList->Items(), (*pack_back->Levels)[1]->ObstacleList->Items());
  // Sharing must be restored at the right level: the arrays are one object, the lists around them
  // are two.
  EXPECT_NE((*pack_back->Levels)[0]->ObstacleList, (*pack_back->Levels)[1]->ObstacleList);
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(pack_back), pack_bytes));
}

TEST(BinarySerializerTest, UnusedLibrariesAreAcceptedButNotCanonical) {
  StreamBuilder fixed;
  fixed.Header(1).Library(2, kGameLibrary).Library(3, kCommonTypes).Library(4, kBrannocTypeDefs);
  fixed.Class(1, "Brannoc.ResourcesSettingsMd5Info",
              {M::Cls("GeneralSettings", "CommonTypes.Settings.SettingsMeta", 3),
               M::Sys("LevelSettings", ListOf("BrannocTypeDefs.Settings.LevelPackMeta", kBrannocTypeDefs)),
               M::Sys("LocaleSettings", ListOf("CommonTypes.Settings.SettingsMeta", kCommonTypes)), M::Str("Version"),
               M::Sys("BundlesList", ListOf("System.String", kSystemLibrary))},
              2);
  // Four absent members, each with its own null record because a run of nulls is refused among
  // members, then the reference to the bundle list.
  fixed.Null().Null().Null().Null().Ref(5);
  // The list has count 1 over an array of two slots, so the null slot is spare capacity and not an
  // item.
  fixed.TextListClass(5).Ref(6).Int32(1).Int32(1);
  fixed.StringArray(6, 2).Str(7, "obstacles").Null();
  fixed.End();
  auto index = BinarySerializer::FromByteArray<ResourcesSettingsMd5Info>(fixed.bytes);
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->BundlesList);
  EXPECT_EQ((*index->BundlesList)[0], "obstacles");
  EXPECT_EQ(index->BundlesList->Capacity(), 2);
  // Libraries declared but never used by the encoder's rules make this stream non-canonical.
  EXPECT_NE(BinarySerializer::ToByteArray(index), fixed.bytes);
}

// Runs of empty slots: one empty slot is ObjectNull, 2 to 255 ObjectNullMultiple256, more
// ObjectNullMultiple; a run never crosses a present slot.
TEST(BinarySerializerTest, RunsOfEmptySlotsUseTheShortestRecord) {
  struct Case {
    int32_t capacity;
    std::vector<int> present;  // slot indexes holding a pair
    std::vector<int32_t> runs;  // expected null runs in order
  };
  // 255 is the longest run the short record can count and 256 the first that needs the long one.
  // The case {5, {0, 2}} gives runs of 1 and 2, {300, {299}} starts with its run, and {1, {0}} has
  // none.
  const std::vector<Case> cases = {
      {2, {0}, {1}},          {3, {0}, {2}},          {256, {0}, {255}}, {257, {0}, {256}},
      {1000, {0}, {999}},     {5, {0, 2}, {1, 2}},    {4, {}, {4}},      {300, {299}, {299}},
      {1, {0}, {}},
  };
  for (const Case& c : cases) {
    auto array = std::make_shared<ItemsArray<std::shared_ptr<StrPair>>>(c.capacity);
    int size = 0;
    for (int index : c.present) {
      // Slots holds just the part in use, while the array keeps the length it was made with. The
      // indexes must ascend, or this resize would cut off a pair set earlier.
      array->Slots.resize(static_cast<std::size_t>(index) + 1);
      array->Slots[static_cast<std::size_t>(index)] = std::make_shared<StrPair>("A", "B");
      // The count reaches to just after the last pair, so empty slots before it are null items and
      // those after it spare capacity.
      size = index + 1;
    }
    auto scheme = std::make_shared<UIColorScheme>();
    scheme->RandomLevelColors = std::make_shared<RecordList<StrPair>>(array, size, 9);
    const auto bytes = BinarySerializer::ToByteArray(scheme);

    // The array record is the BinaryArray of StrPair; its slots follow it.
    StreamBuilder header;
    // Root 1, library 2, list 3, library 4 (of StrPair), array 5, pairs from 6.
    header.ClassArray(5, c.capacity, "CommonTypes.GeneralTypes.StrPair", 4);
    const auto at = std::search(bytes.begin(), bytes.end(), header.bytes.begin(), header.bytes.end());
    // Has to stop the test here, because the slot comparison below reads onward from this
    // position.
    ASSERT_NE(at, bytes.end()) << "capacity " << c.capacity;
    StreamBuilder slots;
    // Build the expected slot records from the runs and present slots in order.
    std::size_t r = 0;
    int32_t ref = 6;
    int32_t i = 0;
    // Walks the slots as the encoder should. For capacity 5 with pairs at 0 and 2, i goes 0, 1, 2,
    // 3, 5 and the records are reference 6, a null, reference 7 and a run of two.
    while (i < c.capacity) {
      if (std::find(c.present.begin(), c.present.end(), i) != c.present.end()) {
        slots.Ref(ref++);
        ++i;
      } else {
        // Running out of expected runs means the case itself is inconsistent; without this check
        // the next line would read past the vector.
        ASSERT_LT(r, c.runs.size()) << "capacity " << c.capacity;
        const int32_t n = c.runs[r++];
        if (n == 1) slots.Null();
        else slots.Nulls(n);
        i += n;
      }
    }
    // Catches a case that lists more runs than its slots produce.
    EXPECT_EQ(r, c.runs.size());
    EXPECT_TRUE(std::equal(slots.bytes.begin(), slots.bytes.end(), at + static_cast<std::ptrdiff_t>(header.bytes.size())))
        << "capacity " << c.capacity;

    auto back = BinarySerializer::FromByteArray<UIColorScheme>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->RandomLevelColors->Capacity(), c.capacity);
    EXPECT_EQ(back->RandomLevelColors->Count(), size);
    // The 9 given above has no relation to the count, so getting it back shows that the version is
    // stored and not derived.
    EXPECT_EQ(back->RandomLevelColors->Version(), 9);
    EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(back), bytes));
  }
}

TEST(BinarySerializerTest, ForwardAndBackwardReferencesResolve) {
  // The same LocaleData as the example, but with its objects in reverse order: strings, entry and
  // array come before the list and the root that reference them.
  StreamBuilder s;
  s.Header(1).Library(2, kCommonTypes);
  // Both texts are referred to before they appear, so the decoder has to fill them in later.
  s.Class(6, kLocaleEntryClass, {M::Str("SID"), M::Str("LString")}, 2).Ref(7).Ref(8);
  s.Str(7, "SID_SOUND").Str(8, "Sound");
  s.ClassArray(5, 4, kLocaleEntryClass, 2).Ref(6).Nulls(3);
  s.ListClass(4, kLocaleEntryClass, kCommonTypes, 2).Ref(5).Int32(1).Int32(1);
  // The root is named by number in the header and need not come first. Its reference to 4 points
  // back and its reference to 3 points ahead.
  s.Class(1, kLocaleDataClass, {M::Str("LanguageCode"), M::Sys("Data", ListOf(kLocaleEntryClass, kCommonTypes))}, 2).Ref(3).Ref(4);
  s.Str(3, "en").End();
  auto data = BinarySerializer::FromByteArray<LocaleData>(s.bytes);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->LanguageCode, "en");
  EXPECT_EQ((*data->Data)[0]->LString, "Sound");
  // Re-encoded in the encoder's own order.
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(data), LocaleStream({{"SID_SOUND", "Sound"}})));
}

TEST(BinarySerializerTest, ObjectsWrittenInPlaceOfReferencesAreRead) {
  StreamBuilder s;
  s.Header(1).Library(2, kBrannocTypeDefs);
  s.Class(1, "BrannocTypeDefs.Settings.LevelInfo",
          {M::Str("ObstaclesColor"), M::Str("RoadTintColor"), M::Sys("ObstacleList", ListOf("BrannocTypeDefs.Settings.ObstacleInfo", kBrannocTypeDefs))}, 2);
  s.Str(3, "AABBCC").Null();
  // The list itself, in place.
  s.ListClass(4, "BrannocTypeDefs.Settings.ObstacleInfo", kBrannocTypeDefs, 2).Ref(5).Int32(1).Int32(1);
  // The array stays a reference and follows the list, because an array in place of a member is
  // refused. Its slot may hold the obstacle itself, as it does here.
  s.ClassArray(5, 1, "BrannocTypeDefs.Settings.ObstacleInfo", 2);
  s.Class(6, "BrannocTypeDefs.Settings.ObstacleInfo", {M::Str("Bundle"), M::Str("Name"), M::Prim("SpeedCoef", kSingle), M::Prim("Delay", kSingle)}, 2)
      .Str(7, "b")
      .Str(8, "n")
      .Float(2)
      .Float(0.5f);
  s.End();
  auto level = BinarySerializer::FromByteArray<LevelInfo>(s.bytes);
  ASSERT_TRUE(level);
  ASSERT_EQ(level->ObstacleList->Count(), 1);
  EXPECT_EQ((*level->ObstacleList)[0]->Name, "n");
  EXPECT_FLOAT_EQ((*level->ObstacleList)[0]->Delay, 0.5f);
}

// All four members are present but in reverse roles of width: 32-bit and 16-bit values alternate.
// A reader that went by its own member order would take wrong widths and shift the values after
// them.
TEST(BinarySerializerTest, MembersMatchByNameInAnyOrder) {
  StreamBuilder s;
  s.Header(1).Library(2, kBrannocTypeDefs);
  s.Class(1, "BrannocTypeDefs.Settings.AdSettings",
          {M::Prim("SecondsBetweenRewardedAds", kInt32), M::Prim("AdsFreeAmount", kInt16), M::Prim("SecondsBetweenInterstitials", kInt32),
           M::Prim("BannerFreeAmount", kInt16)},
          2);
  // Values follow the order of the names in this stream, not that of the struct.
  s.Int32(30).Int16(2).Int32(45).Int16(-1).End();
  auto ads = BinarySerializer::FromByteArray<AdSettings>(s.bytes);
  ASSERT_TRUE(ads);
  EXPECT_EQ(ads->BannerFreeAmount, -1);
  EXPECT_EQ(ads->AdsFreeAmount, 2);
  EXPECT_EQ(ads->SecondsBetweenInterstitials, 45);
  EXPECT_EQ(ads->SecondsBetweenRewardedAds, 30);
}

TEST(BinarySerializerTest, ExtraMembersAreReadAndDroppedAndMissingOnesKeepDefaults) {
  // AdSettings with three members it does not have (a number, a string and a record of a settings
  // class), and without SecondsBetweenRewardedAds.
  StreamBuilder s;
  s.Header(1).Library(2, kBrannocTypeDefs).Library(3, kCommonTypes);
  s.Class(1, "BrannocTypeDefs.Settings.AdSettings",
          {M::Prim("BannerFreeAmount", kInt16), M::Prim("Extra", kDouble), M::Prim("AdsFreeAmount", kInt16), M::Str("Note"),
           M::Prim("SecondsBetweenInterstitials", kInt32), M::Cls("Range", "CommonTypes.GeneralTypes.FloatPair", 3)},
          2);
  // The two zero Int32 values together are the eight bytes of the Double member Extra. They must
  // be skipped exactly, or AdsFreeAmount would not come out as 4.
  s.Int16(3).Int32(0).Int32(0).Int16(4).Str(4, "dropped").Int32(60).Ref(5);
  // The dropped member refers to this pair, so the record is still read and checked although
  // nothing keeps it.
  s.Class(5, "CommonTypes.GeneralTypes.FloatPair", {M::Prim("F1", kSingle), M::Prim("F2", kSingle)}, 3).Float(1).Float(2);
  s.End();
  auto ads = BinarySerializer::FromByteArray<AdSettings>(s.bytes);
  ASSERT_TRUE(ads);
  EXPECT_EQ(ads->BannerFreeAmount, 3);
  EXPECT_EQ(ads->AdsFreeAmount, 4);
  EXPECT_EQ(ads->SecondsBetweenInterstitials, 60);
  EXPECT_EQ(ads->SecondsBetweenRewardedAds, 0);
  // Extra members are gone for good: encoding again gives the bytes of a record that had just the
  // known values.
  EXPECT_EQ(BinarySerializer::ToByteArray(ads), BinarySerializer::ToByteArray(std::make_shared<AdSettings>(AdSettings{3, 4, 60, 0})));

  // A decoded LocaleData whose stream has no Data member keeps Data absent.
  StreamBuilder ok;
  ok.Header(1).Library(2, kCommonTypes).Class(1, kLocaleDataClass, {M::Str("LanguageCode")}, 2).Str(3, "ru").End();
  auto locale = BinarySerializer::FromByteArray<LocaleData>(ok.bytes);
  ASSERT_TRUE(locale);
  EXPECT_EQ(locale->LanguageCode, "ru");
  // Null, although a LocaleData made in code starts with an empty list. Callers have to check a
  // decoded one before using Data.
  EXPECT_EQ(locale->Data, nullptr);
}

// A valid stream with an unexpected root is reported by a null result and not by an exception, so
// the caller can tell it from damage.
TEST(BinarySerializerTest, RootOfAnotherClassYieldsNoRecord) {
  const auto pack = BinarySerializer::ToByteArray(SmallPack());
  EXPECT_EQ(BinarySerializer::FromByteArray<LocaleData>(pack), nullptr);
  EXPECT_EQ(BinarySerializer::FromByteArray<GeneralSettings>(pack), nullptr);
  EXPECT_NE(BinarySerializer::FromByteArray<LevelPack>(pack), nullptr);

  // A derived root is returned for its base.
  auto meta = std::make_shared<LevelPackMeta>("LevelPack_4", "ff", 4);
  auto as_base = BinarySerializer::FromByteArray<SettingsMeta>(BinarySerializer::ToByteArray(meta));
  ASSERT_TRUE(as_base);
  // The object behind the base pointer is the full derived record, so its own members are not cut
  // off.
  auto derived = std::dynamic_pointer_cast<LevelPackMeta>(as_base);
  ASSERT_TRUE(derived);
  EXPECT_EQ(derived->Num, 4);
  // ...and encoded through a base reference, it keeps its own class.
  EXPECT_EQ(BinarySerializer::ToByteArray(as_base), BinarySerializer::ToByteArray(meta));
  // The reverse is refused: a plain base record lacks what a derived pointer promises.
  EXPECT_EQ(BinarySerializer::FromByteArray<LevelPackMeta>(BinarySerializer::ToByteArray(std::make_shared<SettingsMeta>("a", "b"))), nullptr);
}

TEST(BinarySerializerTest, ListOrArrayAtTheRootYieldsNoRecord) {
  StreamBuilder list;  // the root is a list of texts
  list.Header(1).TextListClass(1).Ref(2).Int32(0).Int32(0).StringArray(2, 0).End();
  // The mask admits every class, so the null result comes from the root being a list and not a
  // record.
  EXPECT_EQ(BinarySerializer::Decode(list.bytes, ~0ull).Record, nullptr);
  StreamBuilder array;  // the root is a string array
  array.Header(1).StringArray(1, 2).Str(2, "a").Null().End();
  EXPECT_EQ(BinarySerializer::Decode(array.bytes, ~0ull).Record, nullptr);
}

TEST(BinarySerializerTest, DerivedRecordsInBaseClassListsKeepTheirClass) {
  auto index = std::make_shared<ResourcesSettingsMd5Info>();
  // A derived record in a single member declared with the base class; the list below mixes both
  // kinds.
  index->GeneralSettings = std::make_shared<LevelPackMeta>("odd", "11", 9);
  index->LocaleSettings = std::make_shared<RecordList<SettingsMeta>>();
  index->LocaleSettings->Add(std::make_shared<SettingsMeta>("Locale_en", "22"));
  index->LocaleSettings->Add(std::make_shared<LevelPackMeta>("LevelPack_1", "33", 1));
  const auto bytes = BinarySerializer::ToByteArray(index);
  auto back = BinarySerializer::FromByteArray<ResourcesSettingsMd5Info>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::dynamic_pointer_cast<LevelPackMeta>(back->GeneralSettings)->Num, 9);
  // The plain element beside the derived one must not be promoted, which shows that the class is
  // kept per element and not per list.
  EXPECT_EQ(std::dynamic_pointer_cast<LevelPackMeta>((*back->LocaleSettings)[0]), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<LevelPackMeta>((*back->LocaleSettings)[1])->Num, 1);
  EXPECT_TRUE(SameBytes(BinarySerializer::ToByteArray(back), bytes));
}

// These streams follow the format but name classes outside the known set. That yields null and no
// exception, in contrast to the malformed streams further down.
TEST(BinarySerializerTest, StreamNamingAnotherClassYieldsNoRecord) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    StreamBuilder s;  // root of a class no settings file holds
    s.Header(1).Library(2, kCommonTypes).Class(1, "CommonTypes.Settings.Other", {M::Str("A")}, 2).Null().End();
    cases.push_back({"unknown root class", s.bytes});
  }
  {
    StreamBuilder s;  // a settings class name in a library that is not the settings library
    s.Header(1).Library(2, "Evil, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    // The class name is a known one, so this case shows that the library is compared as well as
    // the name.
    s.Class(1, kLocaleEntryClass, {M::Str("SID"), M::Str("LString")}, 2).Null().Null().End();
    cases.push_back({"settings class in another library", s.bytes});
  }
  {
    StreamBuilder s;  // an extra member whose type is a system class outside the table
    s.Header(1).Library(2, kCommonTypes);
    // The member's value is null; its declared type alone is enough to reject the stream. An extra
    // member of a known class would just be dropped.
    s.Class(1, kLocaleEntryClass, {M::Str("SID"), M::Sys("Payload", "System.Collections.Hashtable")}, 2).Null().Null().End();
    cases.push_back({"member of a foreign system class", s.bytes});
  }
  {
    StreamBuilder s;  // an unreferenced top-level object of another class
    s.Header(1).Library(2, kCommonTypes);
    s.Class(1, kLocaleEntryClass, {M::Str("SID"), M::Str("LString")}, 2).Null().Null();
    // The root before it is complete and valid and nothing refers to this object, yet its class
    // still decides the result.
    s.Class(3, "System.Object", {}, 2).End();
    cases.push_back({"stray foreign object", s.bytes});
  }
  {
    StreamBuilder s;  // a list of a class outside the table
    s.Header(1).Library(2, kCommonTypes);
    s.Class(1, kLocaleEntryClass, {M::Str("SID"), M::Sys("More", ListOf("System.Int32", kSystemLibrary))}, 2).Null().Null().End();
    cases.push_back({"list of a foreign class", s.bytes});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(BinarySerializer::FromByteArray<LocaleEntry>(c.bytes), nullptr) << c.what;
  }
}

TEST(BinarySerializerTest, EmptyBytesYieldNoRecordWithoutError) {
  // Zero bytes count as no settings. A single byte is already a cut stream and throws.
  EXPECT_EQ(BinarySerializer::FromByteArray<GeneralSettings>(std::vector<uint8_t>{}), nullptr);
}

// The Cyrillic texts take two bytes per letter, so cuts and changed bytes also fall inside a
// character. The other three streams hold ASCII text.
std::vector<std::vector<uint8_t>> SampleStreams() {
  return {BinarySerializer::ToByteArray(FullGeneralSettings()), BinarySerializer::ToByteArray(SmallPack()),
          BinarySerializer::ToByteArray(SmallIndex()), LocaleStream({{"SID_SOUND", "Звук"}, {"SID_ON", "Вкл"}})};
}

TEST(BinarySerializerTest, StreamCutAtAnyByteIsAnErrorNamingAnOffset) {
  for (const auto& stream : SampleStreams()) {
    // Starts at 1 because an empty stream is not an error, and stops short of the full length,
    // which decodes.
    for (std::size_t length = 1; length < stream.size(); ++length) {
      const std::vector<uint8_t> cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
      try {
        (void)BinarySerializer::Decode(cut, ~0ull);
        ADD_FAILURE() << "a stream cut to " << length << " of " << stream.size() << " bytes decoded";
      } catch (const BinaryDecodeError& e) {
        // Equal to the length when the reader ran out exactly at the end, smaller when the record
        // or value at fault began earlier.
        EXPECT_LE(e.Offset(), length);
        // Finding the prefix at position 0 fixes the message format: the offset comes first and
        // agrees with Offset().
        EXPECT_EQ(std::string(e.what()).rfind("offset " + std::to_string(e.Offset()) + ": ", 0), 0u) << e.what();
      }
    }
  }
}

TEST(BinarySerializerTest, DamagedBytesAreRecordsOrErrorsNeverAnythingElse) {
  for (const auto& stream : SampleStreams()) {
    for (std::size_t i = 0; i < stream.size(); ++i) {
      // Flips the lowest bit, the highest bit, all bits, and all but the highest. A byte of 0x01
      // becomes 0x00, 0x81, 0xFE and 0x7E.
      for (uint8_t mask : {0x01, 0x80, 0xFF, 0x7F}) {
        std::vector<uint8_t> damaged = stream;
        damaged[i] ^= mask;
        try {
          const auto root = BinarySerializer::Decode(damaged, ~0ull);
          // Whatever decodes must also encode. Just the decode error is caught, so an encode error
          // or another exception fails the test.
          if (root.Record) (void)BinarySerializer::Encode(root.Class, root.Record.get());
        } catch (const BinaryDecodeError&) {
        }
      }
    }
  }
}

// One stream that must throw, with the place and reason the decoder has to give.
struct Malformed {
  const char* what;
  std::vector<uint8_t> bytes;
  std::string message;  // part of the problem text
  // Counted in bytes from the start of the stream and compared exactly, so a change in where the
  // decoder reports a problem shows up here.
  std::size_t offset;
};

// In most cases the position is taken from the builder's size just before the faulty part is
// written, so it follows changes in the text before it. The records up to that point are valid,
// which leaves one fault to report.
std::vector<Malformed> MalformedStreams() {
  std::vector<Malformed> cases;
  // Writes an entry's class record without its two member values. The caller adds these, or puts
  // the fault in their place.
  auto entry_class = [](StreamBuilder& s, int32_t id = 1) { s.Class(id, kLocaleEntryClass, {M::Str("SID"), M::Str("LString")}, 2); };
  {
    StreamBuilder s;
    s.Byte(5).Int32(1);
    cases.push_back({"no header", s.bytes, "does not start with a header", 0});
  }
  {
    StreamBuilder s;
    // A header with major version 2. The record byte, the root number and the header number take 1
    // + 4 + 4 bytes, which puts the version at offset 9.
    s.Byte(0).Int32(1).Int32(-1).Int32(2).Int32(0).End();
    cases.push_back({"format version", s.bytes, "unsupported format version 2.0", 9});
  }
  {
    StreamBuilder s;
    // The header is one byte and four 32-bit numbers, so the first record after it starts at 17.
    s.Header().Byte(99);
    cases.push_back({"unknown record", s.bytes, "unknown record type 99", 17});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    s.Byte(6).Int32(3);
    const std::size_t at = s.bytes.size();
    // 127 is the largest length that fits in one length byte. The error points at that byte and
    // not at the missing text.
    s.Byte(0x7F);  // a string of 127 bytes in a short stream
    cases.push_back({"string past the end", s.bytes, "runs past the end", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    // The text starts after the record byte, the four-byte number and the length byte, which makes
    // 6.
    const std::size_t at = s.bytes.size() + 6;
    s.Byte(6).Int32(3).Byte(2).Byte(0xC3).Byte(0x28).Null().End();
    cases.push_back({"invalid UTF-8", s.bytes, "not valid UTF-8", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes).Byte(5).Int32(1).Lps(kLocaleEntryClass);
    const std::size_t at = s.bytes.size();
    // The count has to be rejected by comparing it with the bytes left, before room is made for
    // that many members.
    s.Int32(0x7FFFFFFF);
    cases.push_back({"huge member count", s.bytes, "member count 2147483647 cannot fit", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes).StringArray(1, 3);
    const std::size_t at = s.bytes.size();
    s.Nulls(4).End();
    cases.push_back({"null run past the array", s.bytes, "a run of 4 nulls where 3 slots are left", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes).StringArray(1, 3);
    const std::size_t at = s.bytes.size();
    // The short run record with a count of zero: it would fill no slot, so it is refused instead
    // of skipped.
    s.Byte(13).Byte(0).End();
    cases.push_back({"null run of zero", s.bytes, "a run of 0 nulls", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    const std::size_t at = s.bytes.size();
    s.Nulls(2).End();
    cases.push_back({"null run among members", s.bytes, "a run of nulls among the members", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    const std::size_t at = s.bytes.size();
    // References may point ahead, so this can be known only once the whole stream is read. The
    // error still names the place of the reference.
    s.Ref(42).Null().End();
    cases.push_back({"dangling reference", s.bytes, "reference to object 42, which the stream does not hold", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    s.Null().Null();
    const std::size_t at = s.bytes.size();
    // The error points at the number, one byte after the start of the record. Number 1 already
    // belongs to the root.
    s.Str(1, "again").End();
    cases.push_back({"number used twice", s.bytes, "object number 1 is used twice", at + 1});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    // Skips the record byte and the object's own number, 1 + 4 bytes, to reach the number of the
    // class it refers to.
    const std::size_t at = s.bytes.size() + 5;
    s.ClassWithId(1, 7).End();
    cases.push_back({"class reference to nothing", s.bytes, "class reference 7 names no earlier object", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    s.Class(1, kLocaleEntryClass, {M::Str("SID"), M::Str("LString")}, 9);
    // The library number is the last field of the class record, so it starts four bytes before the
    // end.
    const std::size_t at = s.bytes.size() - 4;
    s.Null().Null().End();
    cases.push_back({"undeclared library", s.bytes, "names library 9, which is not declared before it", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    s.Null().Null().End().Byte(0);
    cases.push_back({"bytes after the end", s.bytes, "1 bytes after the message end", s.bytes.size() - 1});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    // One null fills the first member and the end record comes where the second is due, hence the
    // expected position one byte later.
    const std::size_t at = s.bytes.size();
    s.Null().End();
    cases.push_back({"message end inside an object", s.bytes, "message end inside an object", at + 1});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    s.Null().Null();
    const std::size_t at = s.bytes.size();
    // Both members are filled, so this null belongs to nothing.
    s.Null().End();
    cases.push_back({"value outside any object", s.bytes, "outside any object", at});
  }
  {
    StreamBuilder s;  // Num written as a string
    s.Header().Library(2, kBrannocTypeDefs);
    const std::size_t at = s.bytes.size();
    // The declared type already contradicts the field, so the error is at the class record, before
    // the value. A known member of a wrong type is an error, unlike an unknown extra one.
    s.Class(1, "BrannocTypeDefs.Settings.LevelPack", {M::Str("Num")}, 2);
    s.Str(3, "seven").End();
    cases.push_back({"member of the wrong type", s.bytes, "member Num: expected Int32, found a reference", at});
  }
  {
    StreamBuilder s;  // a list whose count exceeds its slot array
    s.Header().Library(2, kBrannocTypeDefs);
    s.Class(1, "BrannocTypeDefs.Settings.LevelPack", {M::Sys("Bundles", ListOf("System.String", kSystemLibrary))}, 2).Ref(3);
    const std::size_t at = s.bytes.size();
    // The array comes after the list, so the counts can be compared only later, but the error is
    // reported at the list record.
    s.TextListClass(3).Ref(4).Int32(5).Int32(0).StringArray(4, 2).Nulls(2).End();
    cases.push_back({"list count past capacity", s.bytes, "count 5 outside the slot array's length 2", at});
  }
  {
    StreamBuilder s;  // a list member that refers to a record instead of a list
    s.Header().Library(2, kBrannocTypeDefs);
    s.Class(1, "BrannocTypeDefs.Settings.LevelPack", {M::Sys("Bundles", ListOf("System.String", kSystemLibrary))}, 2);
    const std::size_t at = s.bytes.size();
    // The number exists, as it is the root pack itself, so the fault lies in the kind of object
    // and not in a missing one.
    s.Ref(1).End();
    cases.push_back({"reference of the wrong class", s.bytes, "expected System.Collections.Generic.List", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    const std::size_t at = s.bytes.size();
    // This record kind lists member names without their types. It is refused by its kind, even
    // with zero members.
    s.Byte(3).Int32(1).Lps(kLocaleEntryClass).Int32(0).Int32(2).End();
    cases.push_back({"class without member types", s.bytes, "record type 3", at});
  }
  {
    StreamBuilder s;
    s.Header();
    const std::size_t at = s.bytes.size();
    s.Byte(21).End();
    cases.push_back({"remoting call", s.bytes, "remote method call", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    const std::size_t at = s.bytes.size();
    s.Library(2, kCommonTypes).End();
    cases.push_back({"library declared twice", s.bytes, "library 2 is declared twice", at + 1});
  }
  {
    StreamBuilder s;
    // The header names root 9 while the stream holds object 1. The error points at the root number
    // in the header, right after the record byte.
    s.Header(9).Library(2, kCommonTypes);
    entry_class(s);
    s.Null().Null().End();
    cases.push_back({"root not in the stream", s.bytes, "the root object 9 is not in the stream", 1});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    entry_class(s);
    const std::size_t at = s.bytes.size();
    s.StringArray(3, 1).Null().Null().End();
    cases.push_back({"array in place of a member", s.bytes, "an array written in place of a member value", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    // Adds up the fields before the length: record byte, object number, array kind and number of
    // dimensions.
    const std::size_t at = s.bytes.size() + 1 + 4 + 1 + 4;
    s.Byte(7).Int32(1).Byte(0).Int32(1).Int32(1 << 30).Byte(1).End();
    cases.push_back({"array too long", s.bytes, "array of more than 16777216 slots", at});
  }
  {
    StreamBuilder s;
    s.Header().Library(2, kCommonTypes);
    s.Byte(5).Int32(1).Lps(kLocaleEntryClass).Int32(1).Lps("SID");
    const std::size_t at = s.bytes.size();
    // The type byte follows the member names, so this position is the first byte after "SID".
    s.Byte(9).End();
    cases.push_back({"unknown member type", s.bytes, "unknown binary type 9", at});
  }
  return cases;
}

TEST(BinarySerializerTest, MalformedStreamsAreErrorsNamingOffsetAndProblem) {
  for (const Malformed& c : MalformedStreams()) {
    try {
      (void)BinarySerializer::Decode(c.bytes, ~0ull);
      ADD_FAILURE() << c.what << ": decoded";
    } catch (const BinaryDecodeError& e) {
      // Just a part of the text is compared, so the wording around it may change; the offset has
      // to match exactly.
      EXPECT_NE(e.Problem().find(c.message), std::string::npos) << c.what << ": " << e.what();
      EXPECT_EQ(e.Offset(), c.offset) << c.what << ": " << e.what();
    }
  }
}

TEST(BinarySerializerTest, LimitsBoundWhatAStreamMayMakeTheDecoderHold) {
  // A list that claims a huge capacity costs nothing until its slots are used.
  StreamBuilder big;
  big.Header().Library(2, kBrannocTypeDefs);
  big.Class(1, "BrannocTypeDefs.Settings.LevelPack", {M::Sys("Bundles", ListOf("System.String", kSystemLibrary))}, 2).Ref(3);
  // 1 << 24 is 16777216, the longest array the decoder takes. One run record covers all its slots
  // and the count is 0, so nothing has to be stored for them.
  big.TextListClass(3).Ref(4).Int32(0).Int32(0).StringArray(4, 1 << 24).Nulls(1 << 24).End();
  auto pack = BinarySerializer::FromByteArray<LevelPack>(big.bytes);
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->Bundles->Capacity(), 1 << 24);
  auto again = BinarySerializer::FromByteArray<LevelPack>(BinarySerializer::ToByteArray(pack));
  EXPECT_EQ(again->Bundles->Capacity(), 1 << 24);

  // ...but a count that would fill them is refused.
  StreamBuilder full;
  full.Header().Library(2, kBrannocTypeDefs);
  full.Class(1, "BrannocTypeDefs.Settings.LevelPack", {M::Sys("Bundles", ListOf("System.String", kSystemLibrary))}, 2).Ref(3);
  // The same array, but the count now makes all 16777216 empty slots items of the list, which
  // would need real storage.
  full.TextListClass(3).Ref(4).Int32(1 << 24).Int32(0).StringArray(4, 1 << 24).Nulls(1 << 24).End();
  EXPECT_THROW(BinarySerializer::FromByteArray<LevelPack>(full.bytes), BinaryDecodeError);

  // A short stream cannot make many slots either: one pair after a long run of nulls.
  StreamBuilder sparse;
  sparse.Header().Library(2, kBrannocTypeDefs).Library(3, kCommonTypes);
  sparse.Class(1, "BrannocTypeDefs.Settings.UIColorScheme",
               {M::Sys("RandomLevelColors", ListOf("CommonTypes.GeneralTypes.StrPair", kCommonTypes))}, 2)
      .Ref(4);
  sparse.ListClass(4, "CommonTypes.GeneralTypes.StrPair", kCommonTypes, 3).Ref(5).Int32(0).Int32(0);
  // The pair sits in the last slot, index 1048575, and storing it there would need all the slots
  // before it. The count is 0, so this limit is separate from the one on counts.
  sparse.ClassArray(5, 1 << 20, "CommonTypes.GeneralTypes.StrPair", 3).Nulls((1 << 20) - 1).Ref(6);
  sparse.Class(6, "CommonTypes.GeneralTypes.StrPair", {M::Str("Str1"), M::Str("Str2")}, 3).Null().Null().End();
  try {
    (void)BinarySerializer::FromByteArray<UIColorScheme>(sparse.bytes);
    ADD_FAILURE() << "a million slots from " << sparse.bytes.size() << " bytes";
  } catch (const BinaryDecodeError& e) {
    EXPECT_NE(e.Problem().find("more than 65536 array slots"), std::string::npos) << e.what();
  }

  // Object count and nesting limits.
  const auto stream = BinarySerializer::ToByteArray(SmallPack());
  DecodeLimits few;
  // The sample pack has three levels and six obstacles besides its root and lists, which is more
  // than 10 objects.
  few.MaxObjects = 10;
  EXPECT_THROW(BinarySerializer::FromByteArray<LevelPack>(stream, few), BinaryDecodeError);

  StreamBuilder deep;  // entries nested in place, one inside the other, through an extra member
  deep.Header().Library(2, kCommonTypes);
  const int depth = 100;
  for (int i = 0; i < depth; ++i) {
    if (i == 0) deep.Class(1, kLocaleEntryClass, {M::Str("SID"), M::Cls("Next", kLocaleEntryClass, 2)}, 2);
    else deep.ClassWithId(i + 2, 1);
    // Fills SID, so that the next entry lands in Next and goes one level deeper.
    deep.Null();
  }
  // Closes the innermost Next. The stream is then complete, and depth is the one thing left to
  // refuse: 100 levels against a limit of 64.
  deep.Null().End();
  try {
    (void)BinarySerializer::FromByteArray<LocaleEntry>(deep.bytes);
    ADD_FAILURE() << "deep nesting decoded";
  } catch (const BinaryDecodeError& e) {
    EXPECT_NE(e.Problem().find("nested more than 64 deep"), std::string::npos) << e.what();
  }
}

TEST(BinarySerializerTest, EncodingRefusesWhatItCouldNotReadBack) {
  // There is no root to write, and this is an error and not an empty result, although empty bytes
  // would decode to null.
  EXPECT_THROW(BinarySerializer::ToByteArray(std::shared_ptr<LevelPack>()), BinaryEncodeError);
  auto entry = std::make_shared<LocaleEntry>();
  entry->SID = std::string("\xC3\x28", 2);
  EXPECT_THROW(BinarySerializer::ToByteArray(entry), BinaryEncodeError);
}

// The encoder writes capacity and version into the stream, so the growth steps of lists built in
// code decide the bytes of the files.
TEST(BinarySerializerTest, ListsBuiltByCodeGrowFromZeroToFourThenDouble) {
  TextList list;
  EXPECT_EQ(list.Capacity(), 0);
  // Pairs of count and expected capacity on both sides of each step: the fifth item doubles 4 to
  // 8, the ninth 8 to 16, the seventeenth 16 to 32.
  const std::vector<std::pair<int, int>> expected = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {17, 32}};
  int added = 0;
  for (const auto& [count, capacity] : expected) {
    while (added < count) {
      list.Add(Text(std::to_string(added)));
      ++added;
    }
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(list.Capacity(), capacity);
    EXPECT_EQ(list.Version(), count);
  }
  list.Set(0, "x");
  // The 17 calls to Add gave version 17. Replacing an item counts as a change too, though the
  // count stays the same.
  EXPECT_EQ(list.Version(), 18);
  EXPECT_EQ(list[0], "x");
  // Index 17 equals the count and lies well within the capacity of 32, so access is bounded by the
  // count.
  EXPECT_THROW(list[17], std::out_of_range);
}

}  // namespace
