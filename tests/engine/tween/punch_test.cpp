// Punches and shakes: they swing around the start value and end exactly on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/scene/object.h"
#include "engine/tween/punch_tweens.h"
#include "engine/tween/tweens.h"

namespace {

using namespace engine;

// The limits start inverted, so the first Add sets both of them. With no values added, lo stays
// above hi.
struct Range {
  float lo = 1e9f, hi = -1e9f;
  void Add(float v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

TEST(Punch, ScaleGoesOutAndReturnsExactlyToTheStart) {
  HeadlessRunner run;
  Transform& label = Object::Create("Points")->GetTransform();
  int done = 0;
  // The points label's pop: out to 1.3 and back in 0.3 s.
  Tween pop = Tweens::PunchScale(label, Vector3(0.3f, 0.3f, 0), 0.3f, 1, 1).OnComplete([&] { ++done; });
  Range x;
  // A step is 1/60 s, so 0.3 s takes 18 steps. The loop stops one short, to see the tween still
  // active, and its ninth sample falls on the halfway peak.
  for (int i = 0; i < 17; ++i) {
    run.Step(1);
    x.Add(label.LocalScale().x);
    // A punch of 0 on an axis must leave that axis untouched on every frame.
    EXPECT_EQ(label.LocalScale().z, 1.0f);
  }
  EXPECT_NEAR(x.hi, 1.3f, 1e-3) << "reaches the punch halfway";
  EXPECT_GE(x.lo, 1.0f) << "two keyframes: out and back, no swing past the start";
  EXPECT_TRUE(pop.IsActive());
  run.Step(1);
  EXPECT_EQ(label.LocalScale(), Vector3(1, 1, 1));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(pop.IsActive());
}

// Runs the same ten-vibrato punch at both ends of the elasticity range: 1 has to swing well past
// the start on the far side, 0 must not cross it.
TEST(Punch, VibratoSwingsBackAndElasticityLimitsTheSwing) {
  struct Case {
    float elasticity;
    float lowest_below;  // the lowest value is at most this far below the start (negative: above)
  };
  for (Case c : {Case{1.0f, 0.5f}, Case{0.0f, -0.0001f}}) {
    SCOPED_TRACE(c.elasticity);
    HeadlessRunner run;
    Transform& t = Object::Create("Icon")->GetTransform();
    t.SetLocalScale({2, 2, 2});
    Tweens::PunchScale(t, Vector3(1, 0, 0), 1, 10, c.elasticity);
    Range x;
    for (int i = 0; i < 60; ++i) {
      run.Step(1);
      x.Add(t.LocalScale().x);
    }
    EXPECT_NEAR(x.hi, 3, 0.02);
    // With full elasticity x has to drop below 2 - 0.5 = 1.5. With none it may not go under 2 -
    // 0.0001 = 1.9999, where the small margin only absorbs rounding.
    if (c.elasticity > 0) EXPECT_LT(x.lo, 2 - c.lowest_below);
    else EXPECT_GE(x.lo, 2 + c.lowest_below);
    EXPECT_GE(x.lo, 1.0f) << "never further back than the punch itself";
    EXPECT_EQ(t.LocalScale(), Vector3(2, 2, 2));
  }
}

TEST(Punch, PositionAndRotationEndOnTheirStart) {
  HeadlessRunner run;
  Transform& t = Object::Create("Bell")->GetTransform();
  t.SetLocalPosition({1, 2, 3});
  t.SetLocalEulerAngles({10, 20, 30});
  // Kept as a quaternion, so the final comparison does not depend on how Euler angles read back.
  const Quaternion start_rotation = t.LocalRotation();
  Tweens::PunchPosition(t, Vector3(0, 2, 0), 0.5f, 8, 0.5f);
  Tweens::PunchRotation(t, Vector3(0, 0, 15), 0.5f);
  // Both punches last 30 steps and run side by side on different properties. The look at step 8
  // proves they really moved, without which the end checks would also pass for a punch that does
  // nothing.
  run.Step(8);
  EXPECT_GT(t.LocalPosition().y, 2.5f);
  EXPECT_GT(Quaternion::Angle(t.LocalRotation(), start_rotation), 5.0f);
  run.Step(22);
  EXPECT_EQ(t.LocalPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(t.LocalRotation(), start_rotation);
}

// Records one camera position per frame over the whole shake, 30 steps for 0.5 s, so the last
// entry is the resting pose. Each call builds its own runner, which puts the random seed back to
// its start; sharing a runner would break the comparison of two tracks.
std::vector<Vector3> ShakeTrack() {
  HeadlessRunner run;  // seed 1
  Transform& cam = Object::Create("Camera")->GetTransform();
  cam.SetLocalPosition({0, 5, -10});
  Tweens::ShakePosition(cam, 0.5f, Vector3(0.3f, 0.3f, 0), 20);
  std::vector<Vector3> track;
  for (int i = 0; i < 30; ++i) {
    run.Step(1);
    track.push_back(cam.LocalPosition());
  }
  return track;
}

TEST(Shake, StaysWithinItsStrengthEndsOnTheStartAndRepeatsWithTheSeed) {
  std::vector<Vector3> track = ShakeTrack();
  bool moved = false;
  for (const Vector3& p : track) {
    EXPECT_LE(std::abs(p.x), 0.3f + 1e-5f);
    EXPECT_LE(std::abs(p.y - 5), 0.3f + 1e-5f);
    // A strength of 0 on z means no movement at all there, so no tolerance is given.
    EXPECT_EQ(p.z, -10.0f);
    // One frame more than 0.05 away is enough. Without this check a camera that stood still would
    // satisfy every limit above.
    moved = moved || (p - Vector3(0, 5, -10)).Magnitude() > 0.05f;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(track.back(), Vector3(0, 5, -10));
  EXPECT_EQ(ShakeTrack(), track) << "the same seed gives the same shake";
}

TEST(Shake, RotationAndScaleEndOnTheirStart) {
  HeadlessRunner run;
  Transform& t = Object::Create("Crate")->GetTransform();
  t.SetLocalScale({1, 2, 1});
  Tweens::ShakeRotation(t, 0.25f, Vector3(0, 0, 20));
  Tweens::ShakeScale(t, 0.25f, Vector3(0.2f, 0.2f, 0.2f));
  // 0.25 s is 15 steps: 8 to catch the scale away from its start, then 7 to the end. The rotation
  // was not set before the shake, so it has to end on identity.
  run.Step(8);
  EXPECT_NE(t.LocalScale(), Vector3(1, 2, 1));
  run.Step(7);
  EXPECT_EQ(t.LocalScale(), Vector3(1, 2, 1));
  EXPECT_EQ(t.LocalRotation(), Quaternion::Identity());
}

}  // namespace
