// Slow motion on the real engine's clock: the wait, the drop of the time scale and the physics
// step, the hold, the ramp back, and which calls act in and out of fever.
#include <string>

#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/level/slow_motion_effect.h"

namespace Brannoc {
namespace {

using engine::Time;

class SlowMotionTest : public ::testing::Test {
 protected:
  // The runner is a member, so it is already up when this body creates the object. The single step
  // lets the component start before a test uses it.
  SlowMotionTest() {
    slow_ = engine::Object::Create("SlowMo")->AddComponent<SlowMoEffect>();
    run_.Step();
  }
  engine::HeadlessRunner run_;
  SlowMoEffect* slow_ = nullptr;
};

TEST_F(SlowMotionTest, ADashInFeverWaitsDropsHoldsAndRampsBack) {
  slow_->SetSlowMo(true);
  slow_->StartSlowMo(0.6f);
  // The drop comes 0.3 s into a dash of 0.6 s. The checks at 0.28 s and 0.32 s sit on either side
  // of it.
  run_.AdvanceSeconds(0.28f);
  EXPECT_EQ(Time::TimeScale(), 1) << "slowed before 0.3 s of the dash";
  run_.AdvanceSeconds(0.04f);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.05f);
  // The physics step shrinks with the scale, 0.02 to 0.001, so physics still runs as often per
  // real second during slow motion.
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.05f * 0.02f);
  // The hold: 0.198 s of scaled time, 3.96 s of real time.
  run_.AdvanceSeconds(3.85f);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.05f) << "the hold ended early";
  run_.AdvanceSeconds(0.3f);
  EXPECT_GT(Time::TimeScale(), 0.05f) << "no ramp after the hold";
  EXPECT_LT(Time::TimeScale(), 1);
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.05f * 0.02f) << "the ramp changed the physics step";
  // The step returns to 0.02 only once the scale is exactly 1.
  ASSERT_TRUE(run_.StepUntil([] { return Time::TimeScale() == 1; }, 60 * 30));
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
}

TEST_F(SlowMotionTest, NearMissSlowDownActsOnlyOutsideFeverAndDashSlowMoOnlyInIt) {
  slow_->SetSlowMo(true);
  slow_->SlowDown(0.2f);
  run_.AdvanceSeconds(0.5f);
  EXPECT_EQ(Time::TimeScale(), 1) << "a near miss in fever slowed time";
  slow_->SetSlowMo(false);
  slow_->StartSlowMo(0.6f);
  // Longer than the 0.3 s wait for this duration, so a sequence that had started would show.
  run_.AdvanceSeconds(0.5f);
  EXPECT_EQ(Time::TimeScale(), 1) << "a dash outside fever slowed time";
  slow_->SlowDown(0.2f);
  run_.AdvanceSeconds(0.15f);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.05f);
}

TEST_F(SlowMotionTest, ForceStopPutsNormalTimeBackAtOnceAndEndsTheSequence) {
  // Acts at once, with no wait and no frame stepped.
  slow_->SlowDownTimeScale();
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.05f);
  slow_->ForceStopSlowMo();
  EXPECT_EQ(Time::TimeScale(), 1);
  EXPECT_EQ(Time::FixedDeltaTime(), 0.02f);
  slow_->SlowDown(0.6f);
  // Still inside the 0.3 s wait, so the stop has to cancel a drop that is pending.
  run_.AdvanceSeconds(0.1f);
  slow_->ForceStopSlowMo();
  run_.AdvanceSeconds(1);
  EXPECT_EQ(Time::TimeScale(), 1) << "a stopped sequence still slowed time";
}

TEST_F(SlowMotionTest, ANewSequenceReplacesTheRunningOneFromWhereItLeftTheScale) {
  slow_->SlowDown(0.6f);
  run_.AdvanceSeconds(0.32f);
  ASSERT_FLOAT_EQ(Time::TimeScale(), 0.05f);
  slow_->SlowDown(0.6f);  // its wait runs at the slow scale the first one left
  // At scale 0.05, one real second is only 0.05 s of the new wait, so time is still slow.
  run_.AdvanceSeconds(1);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.05f);
}

TEST_F(SlowMotionTest, CoefficientsThatAreNotPositiveAreLoggedAndReplaced) {
  engine::LogCapture log;
  engine::Object* o = engine::Object::Create("Bad");
  // Kept inactive while the bad values are set, so the check on activation sees them.
  o->SetActive(false);
  auto* bad = o->AddComponent<SlowMoEffect>();
  bad->SlowMoCoeff = 0;
  bad->ReturnToSpeedCoeff = -0.5f;
  o->SetActive(true);
  EXPECT_EQ(bad->SlowMoCoeff, 0.05f);
  EXPECT_EQ(bad->ReturnToSpeedCoeff, 0.5f);
  // The whole list is compared, so an extra error or a different order fails too.
  EXPECT_EQ(log.Lines(engine::LogLevel::ERROR),
            (std::vector<std::string>{"SlowMoEffect Bad: SlowMoCoeff 0.000000 is not a positive number; 0.050000 is used",
                                      "SlowMoEffect Bad: ReturnToSpeedCoeff -0.500000 is not a positive number; 0.500000 is used"}));
}

}  // namespace
}  // namespace Brannoc
