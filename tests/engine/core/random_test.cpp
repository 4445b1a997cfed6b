#include <gtest/gtest.h>

#include <set>

#include "engine/core/random.h"

namespace {

using namespace engine;

TEST(Random, SameSeedSameDrawsAndRangesHold) {
  Random::InitState(42);
  std::vector<int> first;
  for (int i = 0; i < 100; ++i) first.push_back(Random::Range(0, 10));
  Random::InitState(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::Range(0, 10), first[size_t(i)]);

  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(-3, 3);
    EXPECT_GE(v, -3);
    EXPECT_LT(v, 3);  // the upper end is excluded for integers
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  for (int i = 0; i < 2000; ++i) {
    float f = Random::Range(1.0f, 2.0f);
    EXPECT_GE(f, 1.0f);
    EXPECT_LE(f, 2.0f);  // both ends included for floats
  }
}

TEST(Random, FloatRangesNeverPassTheirTopEnd) {
  // This seed's first draw is the very top of the unit range; for this pair of ends,
  // min + (max - min) * 1 rounds to just above max.
  constexpr uint64_t kTopFirst = 8280086;
  Random::InitState(kTopFirst);
  ASSERT_EQ(Random::Value(), 1.0f);
  Random::InitState(kTopFirst);
  EXPECT_EQ(Random::Range(-1.3f, 0.7f), 0.7f);
  Random::InitState(kTopFirst);
  EXPECT_EQ(Random::Range(0.7f, -1.3f), -1.3f) << "ends given the other way round";
}

TEST(Random, PointsInsideTheUnitSphereFillItsVolumeEvenly) {
  Random::InitState(3);
  const int n = 20000;
  int within_half = 0;
  double cube_of_radius = 0;
  Vector3 sum;
  for (int i = 0; i < n; ++i) {
    Vector3 p = Random::InsideUnitSphere();
    float r = p.Magnitude();
    ASSERT_LE(r, 1.0f);
    within_half += r <= 0.5f;
    cube_of_radius += double(r) * r * r;
    sum = sum + p;
  }
  // Uniform over the volume: the ball of radius 1/2 holds 1/8 of the points, and the cube of the
  // radius is uniform in 0..1 (mean 1/2); the centre of mass is the origin.
  EXPECT_NEAR(within_half / double(n), 0.125, 0.01);
  EXPECT_NEAR(cube_of_radius / n, 0.5, 0.01);
  EXPECT_NEAR(sum.x / n, 0, 0.02);
  EXPECT_NEAR(sum.y / n, 0, 0.02);
  EXPECT_NEAR(sum.z / n, 0, 0.02);
  // The same seed, the same points.
  Random::InitState(11);
  Vector3 a = Random::InsideUnitSphere();
  Random::InitState(11);
  EXPECT_EQ(Random::InsideUnitSphere(), a);
}

}  // namespace
