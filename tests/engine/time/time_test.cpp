#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"

namespace {

using namespace engine;

class StepCounter : public Component {
  BRANNOC_COMPONENT(StepCounter)
 public:
  int fixed = 0, updates = 0;
  std::vector<float> fixed_dts;
  void FixedUpdate() override {
    ++fixed;
    fixed_dts.push_back(Time::DeltaTime());
  }
  void Update() override { ++updates; }
};
BRANNOC_REGISTER_COMPONENT(StepCounter) {}

TEST(Time, ScaledAndUnscaledClocks) {
  HeadlessRunner run;
  run.Step(60);
  EXPECT_NEAR(Time::TimeSinceStart(), 1.0f, 1e-4);
  EXPECT_NEAR(Time::UnscaledTime(), 1.0f, 1e-4);
  EXPECT_EQ(Time::FrameCount(), 60u);
  Time::SetTimeScale(0.5f);
  run.Step(60);
  EXPECT_NEAR(Time::TimeSinceStart(), 1.5f, 1e-4);
  EXPECT_NEAR(Time::UnscaledTime(), 2.0f, 1e-4);
  EXPECT_NEAR(Time::DeltaTime(), 1.0f / 120, 1e-6);
  EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0f / 60, 1e-6);
  LogCapture capture;
  Time::SetTimeScale(-1);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
  EXPECT_EQ(capture.Lines(LogLevel::ERROR).size(), 1u);
}

TEST(Time, UnscaledFrameTimeIsClampedToATenth) {
  HeadlessRunner run;
  run.GetRuntime().Frame(5.0f);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
}

TEST(Time, FixedStepsFollowScaledTimeAndAStepChangeTakesEffectNextStep) {
  HeadlessRunner run;
  auto* c = Object::Create("C")->AddComponent<StepCounter>();
  run.Step(1);  // Start runs before the first FixedUpdate it takes part in
  c->fixed = 0;
  run.Step(60);  // one second at 0.02 s steps
  EXPECT_EQ(c->fixed, 50);
  // Slow motion: time scale 0.05 with the step scaled the same way keeps 50 steps a real second.
  // (Scaled time left over from the last frame is spent in the new, smaller steps first.)
  Time::SetTimeScale(0.05f);
  Time::SetFixedDeltaTime(0.05f * 0.02f);
  c->fixed_dts.clear();
  run.Step(60);
  ASSERT_FALSE(c->fixed_dts.empty());
  EXPECT_FLOAT_EQ(c->fixed_dts.front(), 0.001f) << "the new step applies from the next step; DeltaTime reads it";
  c->fixed = 0;
  run.Step(60);
  EXPECT_NEAR(c->fixed, 50, 1);
  // Without scaling the step, slow motion gives 20 times fewer steps.
  Time::SetFixedDeltaTime(0.02f);
  run.Step(60);
  c->fixed = 0;
  run.Step(600);
  EXPECT_NEAR(c->fixed, 25, 1);
}

TEST(Time, SinceSceneLoadRestartsOnLoad) {
  SceneManager::Register("TimeTestScene", [] { Object::Create("Marker"); });
  HeadlessRunner run;
  run.Step(30);
  SceneManager::LoadScene("TimeTestScene");
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Untitled") << "the load waits for the end of the frame";
  run.Step(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "TimeTestScene");
  EXPECT_NEAR(Time::TimeSinceLevelLoad(), 0.0f, 1e-6);
  run.Step(30);
  EXPECT_NEAR(Time::TimeSinceLevelLoad(), 0.5f, 1e-4);
  EXPECT_NEAR(Time::TimeSinceStart(), 31.0f / 60 + 0.5f, 1e-4);
}

}  // namespace
