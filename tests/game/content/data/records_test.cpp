/*
 * Fixes the behaviour that records have beyond holding data: bounded resource arithmetic,
 * searching an index of level packs by number or digest, and the difference between absent and
 * empty text. Each test builds its records in memory and checks the results directly, with no
 * files and no state shared between tests. The index tests get their data from one helper, and use
 * a default-constructed index for the case where there is no list.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/content/data/records/records.h"

namespace {

using CommonTypes::Text;
using CommonTypes::GeneralTypes::IntInt;
using CommonTypes::GeneralTypes::Resource;
using CommonTypes::GeneralTypes::ResType;
using CommonTypes::Settings::SettingsMeta;
using BrannocTypeDefs::Settings::LevelPackMeta;
using Brannoc::ResourcesSettingsMd5Info;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The dash between the numbers is a plain separator and a negative number keeps its own sign, so 3
// and -2 give "[3--2]".
TEST(RecordsTest, IntIntTextForm) {
  const struct {
    int32_t i1, i2;
    const char* text;
  } cases[] = {{3, 7, "[3-7]"}, {-1, 5, "[-1-5]"}, {3, -2, "[3--2]"}, {0, 0, "[0-0]"}, {kMin, kMax, "[-2147483648-2147483647]"}};
  for (const auto& c : cases) EXPECT_EQ(IntInt(c.i1, c.i2).ToString(), c.text);
}

// In Amount, I1 is the current quantity and I2 its upper bound, which this constructor sets to the
// 32-bit maximum. Remove is all or nothing: asking for 11 out of 10 returns false and leaves the
// 10 untouched, while taking exactly 10 is allowed and ends at 0.
TEST(RecordsTest, ResourceKeepsItsAmountWithinBounds) {
  Resource coins(ResType::COINS, 10);
  ASSERT_TRUE(coins.Amount);
  EXPECT_EQ(coins.Type, ResType::COINS);
  EXPECT_EQ(coins.Amount->I1, 10);
  EXPECT_EQ(coins.Amount->I2, kMax);
  EXPECT_FALSE(coins.Remove(11));
  EXPECT_EQ(coins.Amount->I1, 10);
  EXPECT_TRUE(coins.Has(10));
  EXPECT_FALSE(coins.Has(11));
  EXPECT_TRUE(coins.Remove(10));
  EXPECT_EQ(coins.Amount->I1, 0);

  EXPECT_EQ(Resource(ResType::GEMS, -5).Amount->I1, 0);  // the constructor's Add clamps

  // With 1 held and a bound of 3, adding 5 would make 6 and is cut to 3. The excess is dropped
  // without an error.
  Resource bounded;
  bounded.Amount = std::make_shared<IntInt>(1, 3);
  bounded.Add(5);
  EXPECT_EQ(bounded.Amount->I1, 3);

  Resource none;
  // Without an Amount even a request for zero is refused, so false here does not always mean too
  // little.
  EXPECT_FALSE(none.Remove(0));
  EXPECT_FALSE(none.Has(0));
  none.Add(4);  // without an amount, Add starts one with the largest bound
  EXPECT_EQ(none.Amount->I1, 4);
  EXPECT_EQ(none.Amount->I2, kMax);
}

TEST(RecordsTest, ResourceSaturatesInsteadOfWrappingAround) {
  Resource full(ResType::HEALTH, kMax);
  // In 32 bits the sum would come out as -2147483644, so the bound has to be applied before the
  // result can wrap.
  full.Add(5);  // would wrap to a negative number and be clamped to 0
  EXPECT_EQ(full.Amount->I1, kMax);
  EXPECT_TRUE(full.Remove(-5));  // removing a negative amount adds, still within the bound
  EXPECT_EQ(full.Amount->I1, kMax);

  Resource some(ResType::COINS, 1);
  // The true result is 1 + 2147483648 = 2147483649, two above the bound, and it is held at
  // 2147483647. Negating the argument first would not work, as the 32-bit minimum has no positive
  // counterpart.
  EXPECT_TRUE(some.Remove(kMin));  // 1 - min would overflow
  EXPECT_EQ(some.Amount->I1, kMax);
}

// Keeps the packs in the order given and lets numbers repeat, which the first-match test depends
// on. An empty argument still creates a list, so it is a different case from an index whose list
// was never set.
std::shared_ptr<ResourcesSettingsMd5Info> IndexWithPacks(std::initializer_list<std::pair<int32_t, const char*>> packs) {
  auto index = std::make_shared<ResourcesSettingsMd5Info>();
  index->LevelSettings = std::make_shared<CommonTypes::RecordList<LevelPackMeta>>();
  for (const auto& [num, md5] : packs) index->LevelSettings->Add(std::make_shared<LevelPackMeta>("LevelPack_" + std::to_string(num), md5, num));
  return index;
}

TEST(RecordsTest, GetLevelPackMetaReturnsTheFirstEntryWithTheNumber) {
  auto index = IndexWithPacks({{0, "a"}, {2, "b"}, {2, "c"}});
  auto meta = index->GetLevelPackMeta(2);
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->md5, "b");
  EXPECT_EQ(index->GetLevelPackMeta(1), nullptr);
  EXPECT_EQ(IndexWithPacks({})->GetLevelPackMeta(0), nullptr);
  EXPECT_EQ(ResourcesSettingsMd5Info().GetLevelPackMeta(0), nullptr);  // no list at all
}

// Name and number play no part: "anything" matches through "abc". Finding "def" in second place
// shows that the search goes past the first entry. A null argument or an index without a list
// gives false and does not throw.
TEST(RecordsTest, IsHasSameLevelPackMetaComparesDigestsOnly) {
  auto index = IndexWithPacks({{0, "abc"}, {1, "def"}});
  EXPECT_TRUE(index->IsHasSameLevelPackMeta(std::make_shared<LevelPackMeta>("LevelPack_7", "def", 7)));
  EXPECT_TRUE(index->IsHasSameLevelPackMeta(std::make_shared<SettingsMeta>("anything", "abc")));
  EXPECT_FALSE(index->IsHasSameLevelPackMeta(std::make_shared<SettingsMeta>("LevelPack_0", "ABC")));  // exact comparison
  EXPECT_FALSE(index->IsHasSameLevelPackMeta(nullptr));
  EXPECT_FALSE(ResourcesSettingsMd5Info().IsHasSameLevelPackMeta(std::make_shared<SettingsMeta>("a", "b")));
}

TEST(RecordsTest, TextTellsAbsentFromEmptyAndValueFromIdentity) {
  Text absent;
  Text empty = "";
  EXPECT_FALSE(absent.HasValue());
  EXPECT_TRUE(empty.HasValue());
  EXPECT_FALSE(absent == empty);
  EXPECT_TRUE(absent == Text());
  EXPECT_TRUE(absent.IsNullOrEmpty());
  EXPECT_TRUE(empty.IsNullOrEmpty());
  EXPECT_THROW((void)absent.Value(), std::bad_optional_access);
  EXPECT_EQ(absent.ValueOr("x"), "x");
  // A null C string becomes an absent text, not an empty one.
  EXPECT_TRUE(Text(static_cast<const char*>(nullptr)) == absent);

  // Equality compares characters, while IsSameObject asks whether two texts share the same
  // underlying string. Two texts built separately from "same" are equal but distinct, and a copy
  // shares its source's string.
  Text a = "same";
  Text b = "same";
  Text c = a;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a.IsSameObject(b));
  EXPECT_TRUE(a.IsSameObject(c));
  EXPECT_TRUE(a == "same");
  EXPECT_TRUE(a == std::string("same"));
}

// Fields that a constructor does not take stay unset, as with the obstacle's Bundle, so code that
// builds records this way has to fill them in itself. The translation's list is the exception,
// being created empty and ready for adding.
TEST(RecordsTest, ConstructorsSetWhatTheyName) {
  CommonTypes::Settings::LocaleData locale;
  ASSERT_TRUE(locale.Data);  // a new translation file starts with an empty list
  EXPECT_EQ(locale.Data->Count(), 0);
  EXPECT_FALSE(locale.LanguageCode.HasValue());

  BrannocTypeDefs::Settings::ObstacleInfo obstacle("Hammer", 1.5f);
  EXPECT_EQ(obstacle.Name, "Hammer");
  EXPECT_FLOAT_EQ(obstacle.SpeedCoef, 1.5f);
  EXPECT_FALSE(obstacle.Bundle.HasValue());

  LevelPackMeta meta("LevelPack_2", "ff", 2);
  EXPECT_EQ(meta.name, "LevelPack_2");
  EXPECT_EQ(meta.Num, 2);

  BrannocTypeDefs::User::HighScore score(5, "Ann", 90);
  EXPECT_EQ(score.Id, 5);
  EXPECT_EQ(score.Name, "Ann");
  EXPECT_EQ(score.Score, 90);
}

}  // namespace
