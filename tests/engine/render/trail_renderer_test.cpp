/*
 * Moves an object one step before each headless frame and reads back the points its trail
 * recorded, so point counts and ages follow from the number of frames run. Frames is what advances
 * time, at 60 frames a second, and the trail's settings are changed between calls to it. Width and
 * colour are sampled straight from the trail, with no frame run at all.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace engine {
namespace {

// A trail on an object moving 1 unit per frame along x.
struct MovingTrail {
  HeadlessRunner run;
  TrailRenderer* trail = Object::Create("Hero")->AddComponent<TrailRenderer>();
  void Frames(int n, float step = 1) {
    for (int i = 0; i < n; ++i) {
      // The move comes before the step so that the frame records the new position; the first test
      // relies on this when it compares the newest point with the transform.
      Transform& t = trail->GetTransform();
      t.SetPosition(t.Position() + Vector3{step, 0, 0});
      run.Step();
    }
  }
};

TEST(TrailRenderer, PointsExpireAfterTheTrailTime) {
  MovingTrail f;
  f.trail->TrailTime = 0.5f;
  f.Frames(60);  // a second of frames
  // Only the points made in the last half second are left, oldest first.
  const auto& points = f.trail->Points();
  ASSERT_FALSE(points.empty());
  EXPECT_NEAR(float(points.size()), 30, 1);
  const float now = Time::TimeSinceStart();
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_LT(now - points[i].Time, 0.5f);
    if (i) {
      EXPECT_GT(points[i].Position.x, points[i - 1].Position.x);
    }
  }
  EXPECT_FLOAT_EQ(points.back().Position.x, f.trail->GetTransform().Position().x);
}

TEST(TrailRenderer, NotEmittingStopsNewPointsButOldOnesStillExpire) {
  MovingTrail f;
  f.trail->TrailTime = 0.25f;
  f.Frames(10);
  size_t before = f.trail->Points().size();
  ASSERT_GT(before, 0u);
  f.trail->Emitting = false;
  f.Frames(3);
  EXPECT_LT(f.trail->Points().size(), before + 1);
  // With the 3 frames above this makes 23 frames, about 0.38 s, which is longer than the 0.25 s
  // trail time, so even the newest point has expired.
  f.Frames(20);
  EXPECT_TRUE(f.trail->Points().empty());
  f.trail->Emitting = true;
  f.Frames(2);
  EXPECT_EQ(f.trail->Points().size(), 2u);
}

TEST(TrailRenderer, PointsCloserThanTheMinimumDistanceAreSkipped) {
  MovingTrail f;
  f.trail->MinVertexDistance = 0.5f;
  f.Frames(20, 0.1f);  // two units in steps of a tenth
  // One point at the start and one each half unit after.
  EXPECT_NEAR(float(f.trail->Points().size()), 4 + 1, 1);
  const auto& p = f.trail->Points();
  for (size_t i = 1; i < p.size(); ++i) EXPECT_GE((p[i].Position - p[i - 1].Position).Magnitude(), 0.5f - 1e-4f);
}

TEST(TrailRenderer, ClearAndReenableStartEmpty) {
  MovingTrail f;
  f.Frames(5);
  f.trail->Clear();
  EXPECT_TRUE(f.trail->Points().empty());
  f.Frames(5);
  f.trail->GetObject().SetActive(false);
  f.trail->GetTransform().SetPosition({100, 0, 0});
  f.trail->GetObject().SetActive(true);
  EXPECT_TRUE(f.trail->Points().empty()) << "no streak from where it was switched off";
}

TEST(TrailRenderer, ColourAndWidthAlongTheTrail) {
  MovingTrail f;
  f.trail->StartWidth = 1;
  f.trail->EndWidth = 0;
  f.trail->StartColor = Color(1, 0, 0, 1);
  f.trail->EndColor = Color(0, 0, 1, 0);
  EXPECT_FLOAT_EQ(f.trail->WidthAt(0.25f), 0.75f);
  // Halfway between the ends, alpha included: red falls from 1 to 0.5 while blue rises from 0 to
  // 0.5.
  EXPECT_EQ(f.trail->ColorAt(0.5f), Color(0.5f, 0, 0.5f, 0.5f));
  f.trail->ColorGradient = Gradient::TwoColors(Color::Green(), Color::Green());
  EXPECT_EQ(f.trail->ColorAt(0.5f), Color::Green()) << "a gradient with keys wins";
}

}  // namespace
}  // namespace engine
