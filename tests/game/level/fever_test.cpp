// The fever gauge on the real engine's tweens: rise, drain, full, and the tuning from settings.
#include <string>

#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "game/content/data/records/fever_settings.h"
#include "game/level/fever.h"

namespace Brannoc {
namespace {

// Drives a fever gauge through simulated 1/60 s frames and checks its value as time passes. The
// fixture steps one frame after creating the gauge, and its listener on the full event counts into
// a shared counter that tests read back. Timing tests call the gauge, let frames run, then read
// the value, so each expectation depends on how many frames have passed. The settings test builds
// its own gauges and runs no frames after applying settings.
class FeverTest : public ::testing::Test {
 protected:
  FeverTest() {
    fever_ = engine::Object::Create("Fever")->AddComponent<Fever>();
    fever_->OnFullEvent.Add([this] { ++full_; });
    run_.Step();
  }
  // Frames for `seconds` of 1/60 s frames, rounded.
  void Seconds(float s) { run_.Step(int(s * 60 + 0.5f)); }

  engine::HeadlessRunner run_;
  Fever* fever_ = nullptr;
  int full_ = 0;
};

TEST_F(FeverTest, ARiseTakesItsShareOfTheFullRiseTimeThenDrains) {
  fever_->Increase();
  // Six frames, half of the 12-frame rise, so the value must lie strictly between 0 and 2.
  Seconds(0.1f);
  EXPECT_TRUE(fever_->IsIncrease);
  EXPECT_GT(fever_->CurrentFever, 0);
  EXPECT_LT(fever_->CurrentFever, 2);
  Seconds(0.1f);
  EXPECT_FLOAT_EQ(fever_->CurrentFever, 2) << "the rise to 2 takes 0.6 x 2 / 6 = 0.2 s";
  EXPECT_FALSE(fever_->IsIncrease);
  Seconds(1.0f);
  EXPECT_GT(fever_->CurrentFever, 0);
  EXPECT_LT(fever_->CurrentFever, 2);
  // With the second above this makes 2.4 s of draining, just past the 2.33 s needed.
  Seconds(1.4f);
  EXPECT_EQ(fever_->CurrentFever, 0) << "the drain from 2 takes 7 x 2 / 6 = 2.33 s";
}

TEST_F(FeverTest, ThreeQuickRisesFillTheGaugeAndRaiseFullOnce) {
  // Three rises of 2 reach the maximum of 6 only if no drain takes anything off between them.
  for (int i = 0; i < 3; ++i) {
    fever_->Increase();
    Seconds(0.2f);
    fever_->StopDecrease();  // the next dash starts right after the rise ended
  }
  EXPECT_TRUE(fever_->IsFull());
  EXPECT_EQ(full_, 1);
  fever_->Increase();
  Seconds(0.5f);
  EXPECT_EQ(full_, 1) << "a full gauge raised full again";
  EXPECT_EQ(fever_->CurrentFever, 6);
  // Longer than the 7 s a full drain takes, so a drain wrongly started would show.
  Seconds(10);
  EXPECT_EQ(fever_->CurrentFever, 6) << "a full gauge drained";
  fever_->ResetValue();
  EXPECT_EQ(fever_->CurrentFever, 0);
  EXPECT_FALSE(fever_->IsFull());
}

TEST_F(FeverTest, StopDecreaseFreezesADrainButNotARise) {
  fever_->Increase();
  Seconds(0.05f);
  const float rising = fever_->CurrentFever;
  fever_->StopDecrease();
  Seconds(0.05f);
  EXPECT_GT(fever_->CurrentFever, rising) << "the rise was stopped";
  ASSERT_TRUE(run_.StepUntil([this] { return !fever_->IsIncrease; }, 30));
  EXPECT_FLOAT_EQ(fever_->CurrentFever, 2);
  Seconds(0.5f);
  fever_->StopDecrease();
  const float held = fever_->CurrentFever;
  EXPECT_LT(held, 2);
  // Together with the 0.5 s already drained this passes 2.33 s, so a drain still running would
  // have emptied the gauge.
  Seconds(2);
  EXPECT_EQ(fever_->CurrentFever, held);
}

TEST_F(FeverTest, SettingsTuneTheGaugeAndBadValuesKeepTheDefaults) {
  struct Case {
    const char* name;
    BrannocTypeDefs::Settings::FeverSettings settings;
    float max, add, rise, drain, coef;
    std::vector<std::string> lines;
  };
  // A coefficient of 0 falls back to 2 silently, while a negative one is also logged. The other
  // fields log for zero and negative alike, and the lines are compared in order.
  const Case cases[] = {
      {"good", {9, 3, 1.2f, 5, 1.5f}, 9, 3, 1.2f, 5, 1.5f, {}},
      {"no coefficient", {6, 2, 0.6f, 7, 0}, 6, 2, 0.6f, 7, 2, {}},
      {"negative coefficient", {6, 2, 0.6f, 7, -1}, 6, 2, 0.6f, 7, 2,
       {"Fever Fever: the fever settings' PointsCoef -1.000000 is not a positive number; 2.000000 is used"}},
      {"zero maximum, negative times",
       {0, 2, -0.6f, 0, 2},
       6, 2, 0.6f, 7, 2,
       {"Fever Fever: the fever settings' MaxFever 0.000000 is not a positive number; 6.000000 is used",
        "Fever Fever: the fever settings' IncreaseTimeFull -0.600000 is not a positive number; 0.600000 is used",
        "Fever Fever: the fever settings' DecreaseTimeFull 0.000000 is not a positive number; 7.000000 is used"}},
      {"negative step", {6, -2, 0.6f, 7, 2}, 6, 2, 0.6f, 7, 2,
       {"Fever Fever: the fever settings' AddFever -2.000000 is not a positive number; 2.000000 is used"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new gauge per case starts from the defaults, so values accepted in one case cannot hide a
    // missing fallback in the next.
    Fever* f = engine::Object::Create("Fever")->AddComponent<Fever>();
    engine::LogCapture log;
    f->ApplySettings(c.settings);
    EXPECT_EQ(f->MaxFever, c.max);
    EXPECT_EQ(f->AddFever, c.add);
    EXPECT_FLOAT_EQ(f->IncreaseTimeFull, c.rise);
    EXPECT_EQ(f->DecreaseTimeFull, c.drain);
    EXPECT_EQ(f->PointsCoef(), c.coef);
    EXPECT_EQ(log.Lines(engine::LogLevel::ERROR), c.lines);
    EXPECT_FALSE(f->IsFull()) << "an empty gauge reads as full";
  }
}

}  // namespace
}  // namespace Brannoc
