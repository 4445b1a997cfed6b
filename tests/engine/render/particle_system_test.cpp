/*
 * Checks how a particle system emits, ages, moves and stops, by stepping a HeadlessRunner and
 * reading the counts and particles afterwards. Most tests start from MakeSystem, which gives a
 * silent system, then set the few fields they need and call Play or Emit. ParticleCount is the
 * number alive now, while EmittedCount keeps growing and shows emissions whose particles have
 * died. Time moves in whole frames, so times are picked a little past an event and positions are
 * compared with some slack.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/render/particle_system.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "engine/time/time.h"

#include <set>

namespace engine {
namespace {

// A system that emits only what the test sets up.
ParticleSystem* MakeSystem() {
  auto* ps = Object::Create("Effect")->AddComponent<ParticleSystem>();
  // A new system plays as soon as it is added, so it is stopped and emptied before the fields
  // change. Otherwise its default emission could mix into the counts.
  ps->Stop(ParticleStopBehavior::STOP_EMITTING_AND_CLEAR);
  ps->RateOverTime = 0;
  ps->StartLifetime = 10;
  ps->Duration = 1;
  ps->Looping = false;
  return ps;
}

TEST(ParticleSystem, EmitsAtItsRateOverTime) {
  // The last case owes half a particle after one second and must emit none: a particle appears
  // only once a whole one is due.
  const struct {
    float rate, seconds;
    int expected;
  } cases[] = {{10, 1, 10}, {60, 0.5f, 30}, {7, 1, 7}, {1000, 0.25f, 250}, {0.5f, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << "/s for " << c.seconds << " s");
    HeadlessRunner run;
    ParticleSystem* ps = MakeSystem();
    ps->RateOverTime = c.rate;
    // Longer than the longest case, so emission doesn't end early. With the 10 second lifetime
    // from MakeSystem no particle dies either, so both counts agree.
    ps->Duration = 5;
    ps->MaxParticles = 100000;
    ps->Play();
    run.AdvanceSeconds(c.seconds);
    EXPECT_EQ(ps->ParticleCount(), c.expected);
    EXPECT_EQ(ps->EmittedCount(), c.expected);
  }
}

TEST(ParticleSystem, BurstsFireAtTheirTimesAndRepeatEachLoop) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->Looping = true;
  ps->Duration = 1;
  ps->StartLifetime = 0.2f;
  // The second burst fires twice, at 0.5 and at 0.5 + 0.1 = 0.6. The running total is therefore 5,
  // then 8, then 11, and 16 once the loop starts over.
  ps->Bursts = {{.Time = 0, .MinCount = 5, .MaxCount = 5}, {.Time = 0.5f, .MinCount = 3, .MaxCount = 3, .Cycles = 2, .Interval = 0.1f}};
  ps->Play();
  run.Step(1);
  EXPECT_EQ(ps->EmittedCount(), 5) << "the burst at 0 fires in the first frame";
  run.AdvanceSeconds(0.52f);  // past 0.5
  EXPECT_EQ(ps->EmittedCount(), 8);
  run.AdvanceSeconds(0.1f);  // past 0.6, the second cycle of that burst
  EXPECT_EQ(ps->EmittedCount(), 11);
  run.AdvanceSeconds(0.4f);  // into the next loop: the burst at 0 again
  EXPECT_EQ(ps->EmittedCount(), 16);
  EXPECT_TRUE(ps->IsPlaying());
}

TEST(ParticleSystem, BurstCountsStayInTheirRange) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->Looping = true;
  ps->Duration = 0.1f;
  ps->StartLifetime = 0.01f;
  ps->Bursts = {{.Time = 0, .MinCount = 2, .MaxCount = 4}};
  ps->Play();
  int64_t last = 0;
  std::set<int64_t> seen;
  for (int loop = 0; loop < 60; ++loop) {
    run.AdvanceSeconds(0.1f);
    // EmittedCount is a running total, so the difference gives what this stretch of time added.
    int64_t emitted = ps->EmittedCount() - last;
    last = ps->EmittedCount();
    if (emitted == 0) continue;  // a frame boundary may fall just short of the next loop
    ASSERT_GE(emitted, 2);
    // One stretch can take in the start of two loops, so the limit is twice the largest burst.
    ASSERT_LE(emitted, 4 * 2);
    seen.insert(emitted);
  }
  EXPECT_GT(seen.size(), 1u) << "the count is drawn, not fixed";
}

TEST(ParticleSystem, NonLoopingSystemStopsWhenItsLastParticleDies) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->Duration = 0.5f;
  ps->StartLifetime = 1;
  ps->Bursts = {{.Time = 0, .MinCount = 10, .MaxCount = 10}};
  ps->Play();
  // Emission ends at 0.5 but the particles live for 1 second, so at 0.6 the system has stopped
  // emitting and still counts as playing. At about 1.1 the particles are gone and it stops by
  // itself.
  run.AdvanceSeconds(0.6f);
  EXPECT_FALSE(ps->IsEmitting());
  EXPECT_TRUE(ps->IsPlaying()) << "its particles still live";
  EXPECT_EQ(ps->ParticleCount(), 10);
  run.AdvanceSeconds(0.5f);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_TRUE(ps->IsStopped());
  EXPECT_EQ(ps->EmittedCount(), 10) << "no second cycle";
}

TEST(ParticleSystem, StopKeepsOrClearsParticles) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->RateOverTime = 100;
  ps->Duration = 5;
  ps->Play();
  run.AdvanceSeconds(0.1f);
  int count = ps->ParticleCount();
  // Without living particles the comparison after Stop would prove nothing.
  ASSERT_GT(count, 0);
  ps->Stop();
  run.AdvanceSeconds(0.1f);
  EXPECT_EQ(ps->ParticleCount(), count) << "stopped: no new ones, the old ones live on";
  EXPECT_TRUE(ps->IsAlive());
  ps->Stop(ParticleStopBehavior::STOP_EMITTING_AND_CLEAR);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
}

TEST(ParticleSystem, ParticlesExpireAndMoveWithGravity) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->Space = SimulationSpace::WORLD;
  ps->Shape = ParticleShape::BOX;
  // A box of no size puts the particle exactly at the object's position, and with no start speed
  // only gravity moves it.
  ps->ShapeBoxSize = {0, 0, 0};
  ps->StartSpeed = 0;
  ps->GravityModifier = 1;
  ps->StartLifetime = 0.5f;
  ps->GetTransform().SetPosition({0, 10, 0});
  ps->Emit(1);
  run.AdvanceSeconds(0.25f);
  ASSERT_EQ(ps->ParticleCount(), 1);
  const Particle& p = ps->Particles()[0];
  // After 0.25 s the speed is about 2.45 downwards and the fall about 0.31, so the height is near
  // 9.69. The slack allows for stepping by frames.
  EXPECT_NEAR(p.Velocity.y, -9.81f * 0.25f, 0.02f);
  EXPECT_LT(p.Position.y, 10 - 0.5f * 9.81f * 0.25f * 0.25f + 0.05f);
  EXPECT_GT(p.Position.y, 9.5f);
  run.AdvanceSeconds(0.3f);
  EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST(ParticleSystem, ColourAndSizeFollowTheirCurves) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->StartLifetime = 1;
  ps->StartSize = 2;
  ps->StartColor = Color(1, 0, 0, 1);
  ps->ColorOverLifetime = Gradient::TwoColors(Color::White(), Color(1, 1, 1, 0));
  ps->SizeOverLifetime = Curve::Linear(1, 0);
  ps->Emit(1);
  run.AdvanceSeconds(0.5f);
  const Particle& p = ps->Particles()[0];
  // The age is read from the particle because a frame may not end exactly at 0.5 s. At t = 0.5 the
  // alpha would be 0.5 and the size 2 * 0.5 = 1. The curves multiply the start values, so red
  // stays red under white.
  float t = p.Age / p.Lifetime;
  EXPECT_NEAR(p.Color.a, 1 - t, 1e-4f);
  EXPECT_EQ(p.Color.r, 1);
  EXPECT_EQ(p.Color.g, 0);
  EXPECT_NEAR(p.Size, 2 * (1 - t), 1e-4f);
}

TEST(ParticleSystem, MaxParticlesCapsEmission) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->MaxParticles = 25;
  ps->Emit(100);
  EXPECT_EQ(ps->ParticleCount(), 25);
}

TEST(ParticleSystem, LocalSpaceParticlesFollowTheirObject) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->Space = SimulationSpace::LOCAL;
  ps->Shape = ParticleShape::BOX;
  ps->ShapeBoxSize = {0, 0, 0};
  ps->StartSpeed = 0;
  ps->Emit(1);
  // The object moves after the particle was emitted. In local space the stored position stays
  // relative to the object, and SimulationToWorld carries it to the new place.
  ps->GetTransform().SetPosition({5, 0, 0});
  run.Step(1);
  EXPECT_TRUE(Vector3::Approximately(ps->SimulationToWorld().MultiplyPoint3x4(ps->Particles()[0].Position), {5, 0, 0}));
  EXPECT_NEAR(ps->WorldBounds().Center.x, 5, 1e-4f);
}

TEST(ParticleSystem, PlaysOnEnableAndStartsAfreshWhenReactivated) {
  HeadlessRunner run;
  auto* ps = Object::Create("Pooled")->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->IsPlaying()) << "PlayOnAwake";
  ps->RateOverTime = 50;
  run.AdvanceSeconds(0.2f);
  EXPECT_GT(ps->ParticleCount(), 0);
  // Deactivating clears the particles and stops playback, so an object that is reused doesn't show
  // remains of its last run.
  ps->GetObject().SetActive(false);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsPlaying());
  ps->GetObject().SetActive(true);
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_EQ(ps->PlaybackTime(), 0);
}

TEST(ParticleSystem, SimulatesUnderTimeScale) {
  HeadlessRunner run;
  ParticleSystem* ps = MakeSystem();
  ps->RateOverTime = 10;
  ps->Duration = 10;
  ps->Play();
  Time::SetTimeScale(0.5f);
  run.AdvanceSeconds(1.0f);
  // 10 per second over 1.0 * 0.5 scaled seconds gives 5.
  EXPECT_EQ(ps->ParticleCount(), 5) << "half a second of scaled time";
  // The scale is set by a static call rather than on the runner, so it is put back to normal at
  // the end.
  Time::SetTimeScale(1);
}

TEST(ParticleSystem, FieldsTravelThroughTemplates) {
  HeadlessRunner run;
  auto* ps = Object::Create("Sparks")->AddComponent<ParticleSystem>();
  ps->Duration = 2.5f;
  // None of the values is left for the copy to match by accident of a shared object: the copy is a
  // separate component compared field by field.
  ps->Bursts = {{.Time = 0.25f, .MinCount = 3, .MaxCount = 7, .Cycles = 2, .Interval = 0.5f}};
  ps->StartSpeed = {1, 2};
  ps->StartColor = {Color::Red(), Color::Blue()};
  ps->ColorOverLifetime = Gradient::TwoColors(Color::White(), Color::Clear());
  ps->SizeOverLifetime = Curve::Linear(1, 0.5f);
  ps->Space = SimulationSpace::WORLD;
  Object* copy = Instantiate(ps->GetObject());
  auto* c = copy->GetComponent<ParticleSystem>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Duration, 2.5f);
  EXPECT_EQ(c->Bursts, ps->Bursts);
  EXPECT_EQ(c->StartSpeed, ps->StartSpeed);
  EXPECT_EQ(c->StartColor, ps->StartColor);
  EXPECT_EQ(c->ColorOverLifetime, ps->ColorOverLifetime);
  EXPECT_EQ(c->SizeOverLifetime, ps->SizeOverLifetime);
  EXPECT_EQ(c->Space, SimulationSpace::WORLD);
}

}  // namespace
}  // namespace engine
