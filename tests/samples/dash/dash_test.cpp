// The dash sample played headless: taps at clear and blocked moments, the ragdoll, repeatability.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "samples/dash/dash_scene.h"

namespace {

using namespace engine;
using dash::DashHero;
using dash::SpinningBar;

class DashSample : public ::testing::Test {
 protected:
  DashSample() {
    dash::RegisterDashScene();
    run.LoadScene(dash::kSceneName);
    hero = FindObjectOfType<DashHero>();
    bar = FindObjectOfType<SpinningBar>();
  }
  // A tap seen on frame `frame` (counted from 1), as the input script's "frame tap" gives it.
  void TapAt(int frame) {
    run.Step(frame - 1 - int(run.GetRuntime().GetClock().FrameCount));
    run.Tap({270, 480});
    run.Step(1);
  }
  std::vector<float> Poses() const {
    std::vector<float> out;
    for (const Ref<Rigidbody>& rb : hero->GetRagdoll().Bodies) {
      Vector3 p = rb->GetTransform().Position();
      Quaternion q = rb->GetTransform().Rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    Quaternion b = bar->GetTransform().Rotation();
    out.insert(out.end(), {b.x, b.y, b.z, b.w});
    return out;
  }

  LogCapture log;
  HeadlessRunner run;
  DashHero* hero = nullptr;
  SpinningBar* bar = nullptr;
};

TEST_F(DashSample, TapAtAClearMomentLands) {
  ASSERT_NE(hero, nullptr);
  TapAt(60);  // the bar is level, above the hero's head
  EXPECT_EQ(hero->CurrentState(), DashHero::State::DASHING);
  EXPECT_TRUE(log.Contains("dash: path clear"));
  run.AdvanceSeconds(0.7f);
  EXPECT_TRUE(log.Contains("dash: landed at z=28"));
  EXPECT_EQ(hero->CurrentState(), DashHero::State::READY);
  EXPECT_FLOAT_EQ(hero->GetTransform().Position().z, 28);
  EXPECT_FALSE(log.ContainsSubstring("dash: hit"));
  EXPECT_FALSE(bar->Stopped);
  EXPECT_TRUE(bar->CanMove);  // the bar turns again once the hero is down
  EXPECT_TRUE(log.Lines(LogLevel::WARNING).empty());
  EXPECT_TRUE(log.Lines(LogLevel::ERROR).empty());
}

TEST_F(DashSample, TapAtABlockedMomentHitsTheBarAndThrowsTheRagdoll) {
  TapAt(120);  // the bar stands upright in the way
  ASSERT_TRUE(log.ContainsSubstring("dash: path blocked at z="));
  run.AdvanceSeconds(0.7f);
  std::vector<std::string> lines = log.Lines(LogLevel::INFO);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "dash: ragdoll thrown");
  // The contact comes where the sweep said, give or take a physics step of the dash.
  ASSERT_EQ(lines[1].rfind("dash: hit the bar at z=", 0), 0u) << lines[1];
  float hit_z = std::stof(lines[1].substr(std::string("dash: hit the bar at z=").size()));
  float swept_z = std::stof(lines[0].substr(std::string("dash: path blocked at z=").size()));
  EXPECT_GE(hit_z, swept_z - 0.05f);
  EXPECT_LT(hit_z, swept_z + 28 / 0.6f * 0.02f + 0.05f);
  EXPECT_EQ(hero->CurrentState(), DashHero::State::HIT);
  EXPECT_TRUE(bar->Stopped);
  EXPECT_FALSE(hero->Body->Enabled());
  // The body was thrown back towards the camera (-z) and up.
  Rigidbody* pelvis = hero->GetRagdoll().Pelvis.Get();
  ASSERT_NE(pelvis, nullptr);
  EXPECT_FALSE(pelvis->IsKinematic());
  EXPECT_LT(pelvis->GetTransform().Position().z, hit_z - 3);
  EXPECT_GT(pelvis->GetTransform().Position().y, 1.5f);
  EXPECT_TRUE(log.Lines(LogLevel::WARNING).empty());
}

TEST_F(DashSample, TheRagdollStaysConnectedWhenThrown) {
  TapAt(120);
  ASSERT_TRUE(run.StepUntil([&] { return hero->CurrentState() == DashHero::State::HIT; }, 60));
  float in_flight = 0, landing = 0;
  for (int i = 0; i < 180; ++i) {  // three seconds: the flight and the landing
    run.Step();
    float& worst = i < 90 ? in_flight : landing;
    for (const Ref<Joint>& ref : hero->GetRagdoll().Joints) {
      Joint* j = ref.Get();
      ASSERT_NE(j, nullptr);
      Vector3 here = j->GetTransform().TransformPoint(j->Anchor);
      Vector3 there = j->ConnectedBody->GetTransform().TransformPoint(j->ConnectedAnchor);
      worst = std::max(worst, Vector3::Distance(here, there));
    }
  }
  // In the air every joint holds within a few centimetres; hitting the road pulls them open a
  // little more for a moment, and none gives.
  EXPECT_LT(in_flight, 0.05f);
  EXPECT_LT(landing, 0.15f);
  // It came down on the road, behind where it was hit.
  Vector3 p = hero->GetRagdoll().Pelvis->GetTransform().Position();
  EXPECT_LT(p.y, 0.5f);
  EXPECT_GT(p.y, 0.0f);
}

TEST(DashSampleRuns, TheSweepForetellsTheContactAtEveryMoment) {
  // Taps over two turns of the bar, each in a fresh run: the sweep's verdict and the outcome agree.
  dash::RegisterDashScene();
  int blocked = 0, clear = 0;
  for (int frame = 10; frame <= 250; frame += 12) {
    LogCapture each;
    HeadlessRunner r;
    r.LoadScene(dash::kSceneName);
    DashHero* h = FindObjectOfType<DashHero>();
    r.Step(frame - 1);
    r.Tap({270, 480});
    r.Step(1);
    ASSERT_EQ(h->CurrentState(), DashHero::State::DASHING) << "frame " << frame;
    bool predicted = h->PathWasBlocked();
    r.AdvanceSeconds(0.7f);
    EXPECT_EQ(h->CurrentState() == DashHero::State::HIT, predicted) << "frame " << frame;
    EXPECT_TRUE(each.Lines(LogLevel::WARNING).empty()) << "frame " << frame;
    (predicted ? blocked : clear)++;
  }
  // Both outcomes were seen.
  EXPECT_GT(blocked, 3);
  EXPECT_GT(clear, 3);
}

TEST(DashSampleRuns, TheSameTapGivesTheSamePoses) {
  auto play = [] {
    LogCapture log;
    dash::RegisterDashScene();
    HeadlessRunner r;
    r.LoadScene(dash::kSceneName);
    r.Step(119);
    r.Tap({270, 480});
    r.Step(121);  // two seconds of flight and tumble
    DashHero* h = FindObjectOfType<DashHero>();
    std::vector<float> out;
    for (const Ref<Rigidbody>& rb : h->GetRagdoll().Bodies) {
      Vector3 p = rb->GetTransform().Position();
      Quaternion q = rb->GetTransform().Rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return std::make_pair(out, log.Lines());
  };
  auto [first, first_log] = play();
  auto [second, second_log] = play();
  EXPECT_EQ(first, second);  // bit for bit
  EXPECT_EQ(first_log, second_log);
  ASSERT_EQ(first_log.size(), 3u);
  EXPECT_EQ(first_log[2], "dash: ragdoll thrown");
}

}  // namespace
