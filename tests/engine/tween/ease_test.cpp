// The easing curves at known points. The expected values come from the curves' equations in
// their classic (t, b, c, d) form, worked out independently of the engine's code.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/tween/ease.h"

namespace {

using namespace engine;

struct Row {
  Ease ease;
  std::array<double, 5> at;  // t = 0, 0.25, 0.5, 0.75, 1
};

// clang-format off
const Row kTable[] = {
    {Ease::LINEAR,         {0, 0.25, 0.5, 0.75, 1}},
    {Ease::IN_SINE,        {0, 0.07612047, 0.2928932, 0.6173166, 1}},   // 1 - cos(t pi/2)
    {Ease::OUT_SINE,       {0, 0.3826834, 0.7071068, 0.9238795, 1}},    // sin(t pi/2)
    {Ease::IN_OUT_SINE,    {0, 0.1464466, 0.5, 0.8535534, 1}},
    {Ease::IN_QUAD,        {0, 0.0625, 0.25, 0.5625, 1}},
    {Ease::OUT_QUAD,       {0, 0.4375, 0.75, 0.9375, 1}},
    {Ease::IN_OUT_QUAD,    {0, 0.125, 0.5, 0.875, 1}},
    {Ease::IN_CUBIC,       {0, 0.015625, 0.125, 0.421875, 1}},
    {Ease::OUT_CUBIC,      {0, 0.578125, 0.875, 0.984375, 1}},
    {Ease::IN_OUT_CUBIC,   {0, 0.0625, 0.5, 0.9375, 1}},
    {Ease::IN_QUART,       {0, 0.00390625, 0.0625, 0.31640625, 1}},
    {Ease::OUT_QUART,      {0, 0.68359375, 0.9375, 0.99609375, 1}},
    {Ease::IN_OUT_QUART,   {0, 0.03125, 0.5, 0.96875, 1}},
    {Ease::IN_QUINT,       {0, 0.0009765625, 0.03125, 0.2373046875, 1}},
    {Ease::OUT_QUINT,      {0, 0.7626953125, 0.96875, 0.9990234375, 1}},
    {Ease::IN_OUT_QUINT,   {0, 0.015625, 0.5, 0.984375, 1}},
    {Ease::IN_EXPO,        {0, 0.005524272, 0.03125, 0.1767767, 1}},    // 2^(10 (t - 1))
    {Ease::OUT_EXPO,       {0, 0.8232233, 0.96875, 0.9944757, 1}},
    {Ease::IN_OUT_EXPO,    {0, 0.015625, 0.5, 0.984375, 1}},
    {Ease::IN_CIRC,        {0, 0.03175416, 0.1339746, 0.3385622, 1}},
    {Ease::OUT_CIRC,       {0, 0.6614378, 0.8660254, 0.9682458, 1}},
    {Ease::IN_OUT_CIRC,    {0, 0.0669873, 0.5, 0.9330127, 1}},
    // Elastic, period 0.3 (0.45 in-out), amplitude 1: dips below 0 (in) and passes 1 (out).
    {Ease::IN_ELASTIC,     {0, -0.005524272, -0.015625, 0.08838835, 1}},
    {Ease::OUT_ELASTIC,    {0, 0.9116117, 1.015625, 1.005524, 1}},
    {Ease::IN_OUT_ELASTIC, {0, 0.01196944, 0.5, 0.9880306, 1}},
    // Back, overshoot 1.70158 (x 1.525 in-out): below 0 early (in), past 1 late (out).
    {Ease::IN_BACK,        {0, -0.06413656, -0.0876975, 0.1825903, 1}},
    {Ease::OUT_BACK,       {0, 0.8174097, 1.0876975, 1.0641366, 1}},
    {Ease::IN_OUT_BACK,    {0, -0.09968184, 0.5, 1.0996818, 1}},
    {Ease::IN_BOUNCE,      {0, 0.02734375, 0.234375, 0.52734375, 1}},
    {Ease::OUT_BOUNCE,     {0, 0.47265625, 0.765625, 0.97265625, 1}},
    {Ease::IN_OUT_BOUNCE,  {0, 0.1171875, 0.5, 0.8828125, 1}},
};
// clang-format on

TEST(Ease, EveryCurveAtKnownPoints) {
  const float ts[5] = {0, 0.25f, 0.5f, 0.75f, 1};
  int curves = 0;
  for (const Row& row : kTable) {
    ++curves;
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(std::string(Easing::Name(row.ease)) + " at " + std::to_string(ts[i]));
      float v = Easing::Evaluate(row.ease, ts[i]);
      if (i == 0 || i == 4) {
        EXPECT_EQ(v, float(row.at[i])) << "the ends are exact";
      } else {
        EXPECT_NEAR(v, row.at[i], 2e-6);
      }
    }
  }
  // Every value of the enumeration after UNSET is in the table.
  EXPECT_EQ(curves, int(Ease::IN_OUT_BOUNCE));
}

TEST(Ease, DefaultIsOutQuadAndUnsetReadsAsIt) {
  EXPECT_EQ(Easing::kDefault, Ease::OUT_QUAD);
  for (float t : {0.1f, 0.5f, 0.9f}) EXPECT_EQ(Easing::Evaluate(Ease::UNSET, t), Easing::Evaluate(Ease::OUT_QUAD, t));
}

TEST(Ease, TimeOutsideZeroToOneIsClamped) {
  for (Ease e : {Ease::LINEAR, Ease::OUT_BACK, Ease::IN_ELASTIC, Ease::IN_OUT_BOUNCE}) {
    EXPECT_EQ(Easing::Evaluate(e, -0.5f), 0.0f);
    EXPECT_EQ(Easing::Evaluate(e, 1.5f), 1.0f);
    EXPECT_EQ(Easing::Evaluate(e, std::nanf("")), 0.0f);
  }
}

TEST(Ease, BackOvershootAndElasticAmplitudeAndPeriod) {
  // No overshoot turns the back curve into a cubic.
  EXPECT_NEAR(Easing::Evaluate(Ease::IN_BACK, 0.5f, 0.0f), 0.125, 1e-6);
  // A larger overshoot dips further: t^2 ((s + 1) t - s) with s = 3 at 0.25.
  EXPECT_NEAR(Easing::Evaluate(Ease::IN_BACK, 0.25f, 3.0f), 0.0625 * (4 * 0.25 - 3), 1e-6);
  // Amplitude 2, period 0.4: 2 * 2^-5 * sin((0.5 - s) 2pi / 0.4) + 1 with s = 0.4 / 2pi * asin(1/2).
  EXPECT_NEAR(Easing::Evaluate(Ease::OUT_ELASTIC, 0.5f, 2.0f, 0.4f), 1.0541266, 1e-5);
  // An amplitude below 1 is raised to 1: the same as the default curve.
  EXPECT_NEAR(Easing::Evaluate(Ease::OUT_ELASTIC, 0.25f, 0.5f), 0.9116117, 2e-6);
}

TEST(Ease, NamesAreReadable) {
  EXPECT_STREQ(Easing::Name(Ease::IN_OUT_SINE), "InOutSine");
  EXPECT_STREQ(Easing::Name(Ease::UNSET), "Unset");
}

}  // namespace
