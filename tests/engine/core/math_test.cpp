// Colour conversions between red-green-blue and hue-saturation-value.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/math.h"
#include "engine/core/random.h"

namespace {

using namespace engine;

struct HsvCase {
  const char* name;
  Color rgb;
  Hsv hsv;  // hue as degrees / 360
};

// Makes a failing case print its name instead of its bytes.
void PrintTo(const HsvCase& c, std::ostream* os) { *os << c.name; }

class RgbAndHsv : public ::testing::TestWithParam<HsvCase> {};

TEST_P(RgbAndHsv, ConvertBothWays) {
  const HsvCase& c = GetParam();
  // DarkOrange shows the sums: the largest channel gives v = 0.5, the smallest is 0, so s = (0.5 -
  // 0) / 0.5 = 1, and green lies halfway between them, which puts the hue at 60° * 0.25 / 0.5 =
  // 30°.
  Hsv hsv = Color::RgbToHsv(c.rgb);
  EXPECT_NEAR(hsv.h, c.hsv.h, 1e-5f);
  EXPECT_NEAR(hsv.s, c.hsv.s, 1e-5f);
  EXPECT_NEAR(hsv.v, c.hsv.v, 1e-5f);
  // Converts the table's value, not the hsv computed above, so that an error in one direction
  // cannot be hidden by the opposite error in the other.
  Color back = Color::HsvToRgb(c.hsv);
  EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
  EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
  EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
  // The table gives no alpha, so this is the default of HsvToRgb.
  EXPECT_EQ(back.a, 1.0f);
}

// The hue wheel's corners and two colours of the usual colour-picker tables: rgb(51, 102, 204)
// is hsv(220°, 75 %, 80 %) and rgb(204, 51, 102) is hsv(340°, 75 %, 80 %).
INSTANTIATE_TEST_SUITE_P(
    Table, RgbAndHsv,
    ::testing::Values(HsvCase{"Red", {1, 0, 0}, {0, 1, 1}}, HsvCase{"Yellow", {1, 1, 0}, {60 / 360.0f, 1, 1}},
                      HsvCase{"Green", {0, 1, 0}, {120 / 360.0f, 1, 1}}, HsvCase{"Cyan", {0, 1, 1}, {0.5f, 1, 1}},
                      HsvCase{"Blue", {0, 0, 1}, {240 / 360.0f, 1, 1}},
                      HsvCase{"Magenta", {1, 0, 1}, {300 / 360.0f, 1, 1}},
                      HsvCase{"DarkOrange", {0.5f, 0.25f, 0}, {30 / 360.0f, 1, 0.5f}},
                      HsvCase{"CornflowerLike", {0.2f, 0.4f, 0.8f}, {220 / 360.0f, 0.75f, 0.8f}},
                      HsvCase{"RoseLike", {0.8f, 0.2f, 0.4f}, {340 / 360.0f, 0.75f, 0.8f}},
                      HsvCase{"Grey", {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}}, HsvCase{"Black", {0, 0, 0}, {0, 0, 0}},
                      HsvCase{"White", {1, 1, 1}, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RgbAndHsv, HueWrapsSaturationAndValueClampAlphaIsKept) {
  // The hue, 1 + 1/3, wraps to 1/3, which is green; saturation 1.5 and value 2 are both cut to 1.
  Color c = Color::HsvToRgb({1.0f + 120 / 360.0f, 1.5f, 2.0f}, 0.25f);
  EXPECT_NEAR(c.r, 0, 1e-5f);
  EXPECT_NEAR(c.g, 1, 1e-5f);
  EXPECT_NEAR(c.b, 0, 1e-5f);
  EXPECT_EQ(c.a, 0.25f);
  Color red = Color::HsvToRgb({1, 1, 1});  // hue 1 is red again
  EXPECT_NEAR(red.r, 1, 1e-5f);
  EXPECT_NEAR(red.g, 0, 1e-5f);
  EXPECT_NEAR(red.b, 0, 1e-5f);
  Color blue = Color::HsvToRgb({-1 / 3.0f, 1, 1});  // -120° is 240°
  EXPECT_NEAR(blue.b, 1, 1e-5f);
  EXPECT_NEAR(blue.r, 0, 1e-5f);
}

// A round trip needs no expected values, so it can cover colours between the table's corners. The
// fixed seed makes the index in a failure message lead to the same colour on the next run.
TEST(RgbAndHsv, RandomColoursComeBackThroughHsv) {
  Random::InitState(7);
  for (int i = 0; i < 1000; ++i) {
    Color c(Random::Value(), Random::Value(), Random::Value());
    Hsv hsv = Color::RgbToHsv(c);
    ASSERT_GE(hsv.h, 0.0f);
    // Hue is a half-open range: red is 0 and never 1, although HsvToRgb accepts both.
    ASSERT_LT(hsv.h, 1.0f);
    Color back = Color::HsvToRgb(hsv);
    ASSERT_NEAR(back.r, c.r, 1e-5f) << i;
    ASSERT_NEAR(back.g, c.g, 1e-5f) << i;
    ASSERT_NEAR(back.b, c.b, 1e-5f) << i;
  }
}

}  // namespace
