// The shape of every settings record: its class name, library and fields in encoding order.
//
// The binary encoding, the decoder and the JSON form all walk these tables, so a record's member
// names, types and order are written down once. A field's C++ type decides how it is encoded:
//
//   int32_t, int16_t, uint16_t, float, bool   primitive values (int64_t and ResType: JSON only)
//   Text                                      a string that may be absent
//   std::shared_ptr<R>                        a record that may be absent
//   std::shared_ptr<List<E>>                  a list of texts or of records that may be absent
//
// Fields are listed as the binary encoding writes them: a record's own fields in declaration order,
// then those inherited from its base (Inherited says how many come last). JSON puts the inherited
// ones first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "game/content/data/records/records.h"

namespace CommonTypes::Schema {

// The libraries the encoding names. System is the runtime's own library: it never gets a library
// record and appears only inside the class names of lists.
enum class Library : uint8_t { SYSTEM, COMMON_TYPES, BRANNOC_TYPE_DEFS, GAME };
inline constexpr std::size_t kLibraryCount = 4;

// The text goes into the class names of lists letter for letter, so changing a version or a space
// here renames the list classes built from it. The name of LIST_OF_STR_PAIR, for one, carries the
// whole COMMON_TYPES string.
constexpr std::string_view LibraryFullName(Library library) {
  switch (library) {
    case Library::SYSTEM: return "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
    case Library::COMMON_TYPES: return "CommonTypes, Version=3.5.0.0, Culture=neutral, PublicKeyToken=null";
    case Library::BRANNOC_TYPE_DEFS: return "BrannocTypeDefs, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    case Library::GAME: return "Brannoc, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
  }
  return {};
}

// Every class that can appear in a settings file: the records, the lists the records hold, and the
// slot arrays behind those lists.
enum class ClassId : uint8_t {
  // Numbers run from 0 without gaps and serve as array indexes and as bit positions in a
  // ClassMask. A record added here must therefore take the same place in BinaryRecords, and both
  // counts below change with it.
  FLOAT_PAIR,
  STR_PAIR,
  LOCALE_DATA,
  LOCALE_ENTRY,
  SETTINGS_META,
  GENERAL_SETTINGS,
  FEVER_SETTINGS,
  TAPTIC_SETTINGS_INFO,
  UI_COLOR_SCHEME,
  AD_SETTINGS,
  CAMERA_ZOOM_ROTATION,
  LEVEL_PACK_META,
  LEVEL_PACK,
  LEVEL_INFO,
  OBSTACLE_INFO,
  WORLD_COLOR_SCHEME,
  RESOURCES_SETTINGS_MD5_INFO,
  // Lists start at 17 and follow the order of ListElements, which is what lets ListIdOf find an id
  // by adding an index to LIST_OF_TEXT.
  LIST_OF_TEXT,
  LIST_OF_STR_PAIR,
  LIST_OF_LOCALE_ENTRY,
  LIST_OF_LEVEL_INFO,
  LIST_OF_OBSTACLE_INFO,
  LIST_OF_LEVEL_PACK_META,
  LIST_OF_SETTINGS_META,
  // Arrays repeat the order of the lists, so the array behind a list is 7 further on:
  // LIST_OF_LEVEL_INFO is 20 and ARRAY_OF_LEVEL_INFO is 27.
  ARRAY_OF_TEXT,
  ARRAY_OF_STR_PAIR,
  ARRAY_OF_LOCALE_ENTRY,
  ARRAY_OF_LEVEL_INFO,
  ARRAY_OF_OBSTACLE_INFO,
  ARRAY_OF_LEVEL_PACK_META,
  ARRAY_OF_SETTINGS_META,
};
// 17 records, 7 lists and 7 arrays. The name table is sized by this, and IsArrayClass takes it as
// the end of the ids.
inline constexpr std::size_t kClassCount = 31;
inline constexpr std::size_t kRecordClassCount = 17;

using ClassMask = uint64_t;
// LEVEL_PACK_META is 11, so its mask is 0x800. The one is widened to 64 bits before the shift, so
// ids up to 63 have a bit.
constexpr ClassMask MaskOf(ClassId id) { return ClassMask{1} << static_cast<unsigned>(id); }

// Ties a member's name in files to the pointer that reaches it. Code walking the table applies it
// as record.*field.Member, and F, the member's C++ type, picks the overload that reads or writes
// the value.
template <class R, class F>
struct Field {
  std::string_view Name;
  F R::*Member;
};

// R and F are normally deduced from the pointer. For an inherited member they have to be given,
// because &Derived::x has the type of a pointer into the base, and R would come out as the base.
// Naming R converts the pointer, so it applies to the derived record.
template <class R, class F>
constexpr Field<R, F> MakeField(std::string_view name, F R::*member) {
  return {name, member};
}

// RecordTraits<R>: Name (class name), Lib, Binary (in the member table), Id (when Binary),
// Inherited (trailing fields from the base) and Fields.
template <class R>
struct RecordTraits;

namespace GT = CommonTypes::GeneralTypes;
namespace CS = CommonTypes::Settings;
namespace BS = BrannocTypeDefs::Settings;
namespace BU = BrannocTypeDefs::User;

// Name is the full class name with its namespace; JSON error messages use what follows the last
// dot, here FloatPair. This record has ClassId 0, which the list tables also use as the filler for
// text elements.
template <>
struct RecordTraits<GT::FloatPair> {
  using R = GT::FloatPair;
  static constexpr std::string_view Name = "CommonTypes.GeneralTypes.FloatPair";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::FLOAT_PAIR;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("F1", &R::F1), MakeField("F2", &R::F2));
};

// JSON only: without an Id this record cannot be put in BinaryRecords, whose order check and masks
// read Id from every entry.
template <>
struct RecordTraits<GT::IntInt> {
  using R = GT::IntInt;
  static constexpr std::string_view Name = "CommonTypes.GeneralTypes.IntInt";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = false;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("I1", &R::I1), MakeField("I2", &R::I2));
};

template <>
struct RecordTraits<GT::StrInt> {
  using R = GT::StrInt;
  static constexpr std::string_view Name = "CommonTypes.GeneralTypes.StrInt";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = false;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("S", &R::S), MakeField("I", &R::I));
};

template <>
struct RecordTraits<GT::StrPair> {
  using R = GT::StrPair;
  static constexpr std::string_view Name = "CommonTypes.GeneralTypes.StrPair";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::STR_PAIR;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("Str1", &R::Str1), MakeField("Str2", &R::Str2));
};

template <>
struct RecordTraits<GT::Resource> {
  using R = GT::Resource;
  static constexpr std::string_view Name = "CommonTypes.GeneralTypes.Resource";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = false;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("Type", &R::Type), MakeField("Amount", &R::Amount));
};

template <>
struct RecordTraits<CS::LocaleData> {
  using R = CS::LocaleData;
  static constexpr std::string_view Name = "CommonTypes.Settings.LocaleData";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::LOCALE_DATA;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("LanguageCode", &R::LanguageCode), MakeField("Data", &R::Data));
};

template <>
struct RecordTraits<CS::LocaleEntry> {
  using R = CS::LocaleEntry;
  static constexpr std::string_view Name = "CommonTypes.Settings.LocaleEntry";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::LOCALE_ENTRY;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("SID", &R::SID), MakeField("LString", &R::LString));
};

// LevelPackMeta derives from this record, so a reference typed SettingsMeta may lead to either
// class, and RuntimeClass has to settle which one is there.
template <>
struct RecordTraits<CS::SettingsMeta> {
  using R = CS::SettingsMeta;
  static constexpr std::string_view Name = "CommonTypes.Settings.SettingsMeta";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::SETTINGS_META;
  static constexpr std::size_t Inherited = 0;
  // The lower-case names are the keys in files and must match letter for letter: reading JSON, a
  // key in another case is ignored without an error and the field keeps its initial value.
  static constexpr auto Fields = std::make_tuple(MakeField("name", &R::name), MakeField("md5", &R::md5));
};

// Not in the binary table itself: its one field reaches binary files as the last field of
// GeneralSettings.
template <>
struct RecordTraits<CS::BaseSettings> {
  using R = CS::BaseSettings;
  static constexpr std::string_view Name = "CommonTypes.Settings.BaseSettings";
  static constexpr Library Lib = Library::COMMON_TYPES;
  static constexpr bool Binary = false;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("Name", &R::Name));
};

template <>
struct RecordTraits<BS::GeneralSettings> {
  using R = BS::GeneralSettings;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.GeneralSettings";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::GENERAL_SETTINGS;
  // The last of the 11 fields, Name, comes from the base. RecordJson starts at index 11 - 1 = 10
  // and then writes 0 to 9, so a wrong count here would reorder the JSON.
  static constexpr std::size_t Inherited = 1;
  static constexpr auto Fields = std::make_tuple(
      MakeField("NumCoinsAtStart", &R::NumCoinsAtStart), MakeField("NumCoinsPerCoinObj", &R::NumCoinsPerCoinObj),
      MakeField("LevelRateUsShowFirstTime", &R::LevelRateUsShowFirstTime), MakeField("HighScoreCount", &R::HighScoreCount),
      MakeField("RandomSpeedRange", &R::RandomSpeedRange), MakeField("FeverSettings", &R::FeverSettings),
      MakeField("TapticSettings", &R::TapticSettings), MakeField("UIColorScheme", &R::UIColorScheme),
      MakeField("AdSettings", &R::AdSettings), MakeField("CameraZoomRotation", &R::CameraZoomRotation),
      MakeField<R, Text>("Name", &R::Name));
};

template <>
struct RecordTraits<BS::FeverSettings> {
  using R = BS::FeverSettings;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.FeverSettings";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::FEVER_SETTINGS;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(
      MakeField("MaxFever", &R::MaxFever), MakeField("AddFever", &R::AddFever), MakeField("IncreaseTimeFull", &R::IncreaseTimeFull),
      MakeField("DecreaseTimeFull", &R::DecreaseTimeFull), MakeField("PointsCoef", &R::PointsCoef));
};

template <>
struct RecordTraits<BS::TapticSettingsInfo> {
  using R = BS::TapticSettingsInfo;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.TapticSettingsInfo";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::TAPTIC_SETTINGS_INFO;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(
      MakeField("TapticOn", &R::TapticOn), MakeField("TapticLength", &R::TapticLength), MakeField("TapticAmp", &R::TapticAmp));
};

template <>
struct RecordTraits<BS::UIColorScheme> {
  using R = BS::UIColorScheme;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.UIColorScheme";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::UI_COLOR_SCHEME;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(
      MakeField("BasicUIColor", &R::BasicUIColor), MakeField("LoaderBetweenColor", &R::LoaderBetweenColor),
      MakeField("RandomLevelColors", &R::RandomLevelColors));
};

template <>
struct RecordTraits<BS::AdSettings> {
  using R = BS::AdSettings;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.AdSettings";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::AD_SETTINGS;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(
      MakeField("BannerFreeAmount", &R::BannerFreeAmount), MakeField("AdsFreeAmount", &R::AdsFreeAmount),
      MakeField("SecondsBetweenInterstitials", &R::SecondsBetweenInterstitials),
      MakeField("SecondsBetweenRewardedAds", &R::SecondsBetweenRewardedAds));
};

template <>
struct RecordTraits<BS::CameraZoomRotation> {
  using R = BS::CameraZoomRotation;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.CameraZoomRotation";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::CAMERA_ZOOM_ROTATION;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(
      MakeField("AllowCameraRotation", &R::AllowCameraRotation), MakeField("ZoomSpeed", &R::ZoomSpeed),
      MakeField("ZoomUpperLimit", &R::ZoomUpperLimit), MakeField("ZoomLowerLimit", &R::ZoomLowerLimit),
      MakeField("RotationSpeed", &R::RotationSpeed), MakeField("RotationXUpperLimit", &R::RotationXUpperLimit),
      MakeField("RotationXLowerLimit", &R::RotationXLowerLimit), MakeField("RotationYUpperLimit", &R::RotationYUpperLimit),
      MakeField("RotationYLowerLimit", &R::RotationYLowerLimit), MakeField("RotationDist", &R::RotationDist));
};

template <>
struct RecordTraits<BS::LevelPackMeta> {
  using R = BS::LevelPackMeta;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.LevelPackMeta";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::LEVEL_PACK_META;
  // name and md5 come from SettingsMeta. With three fields, JSON starts at index 3 - 2 = 1 and
  // writes name, md5, Num, while the binary order is Num, name, md5.
  static constexpr std::size_t Inherited = 2;
  static constexpr auto Fields =
      std::make_tuple(MakeField("Num", &R::Num), MakeField<R, Text>("name", &R::name), MakeField<R, Text>("md5", &R::md5));
};

template <>
struct RecordTraits<BS::LevelPack> {
  using R = BS::LevelPack;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.LevelPack";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::LEVEL_PACK;
  static constexpr std::size_t Inherited = 0;
  // A walk over a pack goes down through these tables, from Levels into LevelInfo and from its
  // ObstacleList into ObstacleInfo.
  static constexpr auto Fields = std::make_tuple(
      MakeField("Num", &R::Num), MakeField("Bundles", &R::Bundles), MakeField("Levels", &R::Levels),
      MakeField("WorldColorScheme", &R::WorldColorScheme));
};

template <>
struct RecordTraits<BS::LevelInfo> {
  using R = BS::LevelInfo;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.LevelInfo";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::LEVEL_INFO;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(
      MakeField("ObstaclesColor", &R::ObstaclesColor), MakeField("RoadTintColor", &R::RoadTintColor),
      MakeField("ObstacleList", &R::ObstacleList));
};

template <>
struct RecordTraits<BS::ObstacleInfo> {
  using R = BS::ObstacleInfo;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.ObstacleInfo";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::OBSTACLE_INFO;
  static constexpr std::size_t Inherited = 0;
  // Name is this record's own field, not one from a base, so it stays second in both the binary
  // and the JSON order.
  static constexpr auto Fields = std::make_tuple(
      MakeField("Bundle", &R::Bundle), MakeField("Name", &R::Name), MakeField("SpeedCoef", &R::SpeedCoef),
      MakeField("Delay", &R::Delay));
};

template <>
struct RecordTraits<BS::WorldColorScheme> {
  using R = BS::WorldColorScheme;
  static constexpr std::string_view Name = "BrannocTypeDefs.Settings.WorldColorScheme";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::WORLD_COLOR_SCHEME;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields =
      std::make_tuple(MakeField("ObstaclesColor", &R::ObstaclesColor), MakeField("RoadTintColor", &R::RoadTintColor));
};

// JSON only, like HighScore below: neither has an Id or a place in BinaryRecords.
template <>
struct RecordTraits<BU::AuthData> {
  using R = BU::AuthData;
  static constexpr std::string_view Name = "BrannocTypeDefs.User.AuthData";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = false;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("Id", &R::Id), MakeField("Password", &R::Password));
};

template <>
struct RecordTraits<BU::HighScore> {
  using R = BU::HighScore;
  static constexpr std::string_view Name = "BrannocTypeDefs.User.HighScore";
  static constexpr Library Lib = Library::BRANNOC_TYPE_DEFS;
  static constexpr bool Binary = false;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(MakeField("Id", &R::Id), MakeField("Name", &R::Name), MakeField("Score", &R::Score));
};

// The one record whose library is GAME. It is also the last record id, 16, right before the lists.
template <>
struct RecordTraits<Brannoc::ResourcesSettingsMd5Info> {
  using R = Brannoc::ResourcesSettingsMd5Info;
  static constexpr std::string_view Name = "Brannoc.ResourcesSettingsMd5Info";
  static constexpr Library Lib = Library::GAME;
  static constexpr bool Binary = true;
  static constexpr ClassId Id = ClassId::RESOURCES_SETTINGS_MD5_INFO;
  static constexpr std::size_t Inherited = 0;
  static constexpr auto Fields = std::make_tuple(
      MakeField("GeneralSettings", &R::GeneralSettings), MakeField("LevelSettings", &R::LevelSettings),
      MakeField("LocaleSettings", &R::LocaleSettings), MakeField("Version", &R::Version), MakeField("BundlesList", &R::BundlesList));
};

// Counts inherited fields too: LevelPackMeta gives 3.
template <class R>
constexpr std::size_t FieldCount = std::tuple_size_v<std::decay_t<decltype(RecordTraits<R>::Fields)>>;

// Calls fn(field) for each field of R, in encoding order.
template <class R, class Fn>
constexpr void ForEachField(Fn&& fn) {
  // The comma fold runs left to right, so fn sees the fields in table order. Fields differ in
  // type, so fn has to be generic, and its result is dropped, so it cannot end the walk early by
  // returning something.
  std::apply([&](const auto&... field) { (fn(field), ...); }, RecordTraits<R>::Fields);
}

// Carries types and no data; functions take an empty TypeList value only to deduce Ts from it.
template <class... T>
struct TypeList {};

// The records of the binary member table, in ClassId order.
using BinaryRecords = TypeList<GT::FloatPair, GT::StrPair, CS::LocaleData, CS::LocaleEntry, CS::SettingsMeta, BS::GeneralSettings,
                               BS::FeverSettings, BS::TapticSettingsInfo, BS::UIColorScheme, BS::AdSettings, BS::CameraZoomRotation,
                               BS::LevelPackMeta, BS::LevelPack, BS::LevelInfo, BS::ObstacleInfo, BS::WorldColorScheme,
                               Brannoc::ResourcesSettingsMd5Info>;

// The element types of the lists that records hold, in ClassId order (ListOfText ...).
using ListElements = TypeList<Text, std::shared_ptr<GT::StrPair>, std::shared_ptr<CS::LocaleEntry>, std::shared_ptr<BS::LevelInfo>,
                              std::shared_ptr<BS::ObstacleInfo>, std::shared_ptr<BS::LevelPackMeta>, std::shared_ptr<CS::SettingsMeta>>;

// The position of T in a TypeList, found at compile time. The general form has no body, so a
// second argument that is not a TypeList fails to compile.
template <class T, class List>
struct IndexIn;
template <class T, class... Ts>
struct IndexIn<T, TypeList<Ts...>> {
  static constexpr std::size_t Value = [] {
    constexpr bool matches[] = {std::is_same_v<T, Ts>...};
    for (std::size_t i = 0; i < sizeof...(Ts); ++i)
      if (matches[i]) return i;
    // One past the last index stands for not found. ListIdOf adds it to an id as it is, so an
    // element type absent from ListElements would get 17 + 7 = 24, which is ARRAY_OF_TEXT. A new
    // list type therefore needs its entry there first.
    return sizeof...(Ts);
  }();
};

// For a list of LevelInfo the element is a shared_ptr to it, at index 3, giving 17 + 3 = 20,
// LIST_OF_LEVEL_INFO. The match is exact, so plain LevelInfo would not be found.
template <class E>
constexpr ClassId ListIdOf = static_cast<ClassId>(static_cast<std::size_t>(ClassId::LIST_OF_TEXT) + IndexIn<E, ListElements>::Value);
template <class E>
constexpr ClassId ArrayIdOf = static_cast<ClassId>(static_cast<std::size_t>(ClassId::ARRAY_OF_TEXT) + IndexIn<E, ListElements>::Value);

// The binary records that are R or derive from R.
template <class R, class... Ts>
constexpr ClassMask DerivedMaskImpl(TypeList<Ts...>) {
  // A class counts as its own base here, so a binary R has its own bit set. SettingsMeta gives
  // bits 4 and 11, 0x810, as LevelPackMeta derives from it. R needs no Id, so BaseSettings works
  // too. The closing zero is the result for an empty list.
  return ((std::is_base_of_v<R, Ts> ? MaskOf(RecordTraits<Ts>::Id) : ClassMask{0}) | ... | ClassMask{0});
}
// The classes that may stand where a reference to R is declared; test one by and-ing this with
// MaskOf of its id.
template <class R>
constexpr ClassMask DerivedMask = DerivedMaskImpl<R>(BinaryRecords{});

// Matches List itself, not a shared_ptr to one; for field types use IsListRef. Element exists only
// in the matching case, so read it behind if constexpr.
template <class T>
struct IsList : std::false_type {};
template <class E>
struct IsList<List<E>> : std::true_type {
  using Element = E;
};
// Field types that hold a record, or a list, by reference.
template <class F>
inline constexpr bool IsRecordRef = false;
// A shared_ptr counts as a record unless it points to a List, so this and IsListRef are never both
// true for one field type.
template <class R>
inline constexpr bool IsRecordRef<std::shared_ptr<R>> = !IsList<R>::value;
template <class F>
inline constexpr bool IsListRef = false;
template <class E>
inline constexpr bool IsListRef<std::shared_ptr<List<E>>> = true;
// No body for other types, so asking for the pointee of a number stops the build. For a list field
// Type is the List, not its element.
template <class F>
struct Pointee;
template <class R>
struct Pointee<std::shared_ptr<R>> {
  using Type = R;
};
// Goes one step further than Pointee, past the List to its element, which for records is again a
// shared_ptr.
template <class F>
struct ListElementOf;
template <class E>
struct ListElementOf<std::shared_ptr<List<E>>> {
  using Type = E;
};

// The exact class of a record reached through a reference to R, with a pointer to it as that
// class (a SettingsMeta reference may hold a LevelPackMeta).
template <class R>
std::pair<ClassId, const void*> RuntimeClass(const R& obj) {
  // Stands as the answer when R has no virtual functions or no derived class matches. R must be a
  // binary record, since its Id is read.
  std::pair<ClassId, const void*> result{RecordTraits<R>::Id, static_cast<const void*>(&obj)};
  // dynamic_cast to a derived class needs a polymorphic source, so for other records this block is
  // dropped at compile time.
  if constexpr (std::is_polymorphic_v<R>) {
    [&]<class... Ts>(TypeList<Ts...>) {
      // The pointer argument only carries the type D; it is null and is not dereferenced.
      auto check = [&]<class D>(D*) {
        // R itself is skipped because result already holds it, and unrelated classes because they
        // cannot be a more exact answer. For SettingsMeta that leaves LevelPackMeta to try.
        if constexpr (!std::is_same_v<D, R> && std::is_base_of_v<R, D>) {
          // The first match ends the search. If a derived class ever gets a derived class of its
          // own, the deeper one must come earlier in BinaryRecords, or its objects are reported as
          // the class in between.
          if (const D* derived = dynamic_cast<const D*>(&obj)) {
            // Taken from the derived pointer, not from &obj: a void pointer may only be cast back
            // to the class it came from, and the base part can sit at another address.
            result = {RecordTraits<D>::Id, static_cast<const void*>(derived)};
            return true;
          }
        }
        return false;
      };
      (void)(check(static_cast<Ts*>(nullptr)) || ...);
    }(BinaryRecords{});
  }
  return result;
}

// Names as the encoding writes them.
std::string_view ClassName(ClassId id);  // records, lists and "X[]" for arrays of records
Library ClassLibrary(ClassId id);        // System for lists; the element's library for arrays
// Holds because the records fill the ids from 0 to 16.
constexpr bool IsRecordClass(ClassId id) { return static_cast<std::size_t>(id) < kRecordClassCount; }
constexpr bool IsListClass(ClassId id) {
  return id >= ClassId::LIST_OF_TEXT && id < ClassId::ARRAY_OF_TEXT;
}
// The upper bound turns away values from 31 on, which a cast from a raw number can produce.
constexpr bool IsArrayClass(ClassId id) { return id >= ClassId::ARRAY_OF_TEXT && static_cast<std::size_t>(id) < kClassCount; }
// For lists and arrays: the element's class (a record), or no value for texts.
bool ElementIsText(ClassId id);
// Takes list and array ids only, as it subtracts the start of their block to get an index. For
// texts it returns FLOAT_PAIR as a filler, so ask ElementIsText first.
ClassId ElementRecord(ClassId id);
// Takes list ids only: it shifts the id by the distance between the two blocks and does not check
// it.
ClassId ArrayOfList(ClassId list_id);

}  // namespace CommonTypes::Schema
