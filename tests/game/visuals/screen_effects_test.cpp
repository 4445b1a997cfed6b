// The fever's screen effects on a real post volume, run by the engine headless: the intensity
// each frame, one routine per effect at a time, a volume without an effect; and in the whole game,
// the fever switching the volume's effects on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/render/volume.h"
#include "engine/scene/object.h"
#include "game/core/game.h"
#include "game/level/fever.h"
#include "game/level/level_controller.h"
#include "game/visuals/pp_volume_controller.h"
#include "tests/game/visuals/visuals_game_fixture.h"

namespace Brannoc {
namespace {

class ScreenEffectsTest : public ::testing::Test {
 protected:
  explicit ScreenEffectsTest(float frame_time = 1.0f / 60.0f) : run_(Options(frame_time)) {}
  static engine::HeadlessOptions Options(float frame_time) {
    engine::HeadlessOptions o;
    o.FrameTime = frame_time;
    return o;
  }
  void SetUp() override {
    pp_ = CreatePostProcessVolume(engine::Color(1, 0.3f, 0.05f, 1));
    run_.Step();
    ASSERT_TRUE(pp_->PPVignette && pp_->PPLensDist) << "the volume's effects were not found";
  }
  // The intensity of `type` each frame from the start of the effect until its routine ends.
  std::vector<float> Play(const PPEffectSettings& settings, int max_frames = 600) {
    std::vector<float> seen;
    pp_->EnableEffect(settings);
    while (pp_->IsRunning(settings.EType) && int(seen.size()) < max_frames) {
      run_.Step();
      seen.push_back(Intensity(settings.EType));
    }
    return seen;
  }
  float Intensity(PPEffectEnum type) const {
    return type == PPEffectEnum::VIGNETTE ? pp_->PPVignette->Intensity : pp_->PPLensDist->Intensity;
  }

  engine::HeadlessRunner run_;
  PPVolumeController* pp_ = nullptr;
};

class ScreenEffectsAt30Fps : public ScreenEffectsTest {
 protected:
  ScreenEffectsAt30Fps() : ScreenEffectsTest(1.0f / 30.0f) {}
};

// The fever dash's lens punch at 30 frames a second: +25 a frame (75 / 0.1 s / 30), past 75 by at
// most one step, down at 75 / 0.5 s, and exactly 0 and switched off at the end; the volume draws it
// only while it runs.
TEST_F(ScreenEffectsAt30Fps, TheLensPunchRisesAndFallsByFrameSteps) {
  pp_->EnableEffect(PPVolumeController::kFeverLensDist);
  EXPECT_TRUE(pp_->PPLensDist->Active);
  std::vector<float> seen{pp_->PPLensDist->Intensity};
  bool drawn = false;
  while (pp_->IsRunning(PPEffectEnum::LENS_DIST) && seen.size() < 200) {
    run_.Step();
    seen.push_back(pp_->PPLensDist->Intensity);
    drawn = drawn || engine::GatherPostEffects().Lens;
  }
  ASSERT_FALSE(pp_->IsRunning(PPEffectEnum::LENS_DIST));
  EXPECT_TRUE(drawn);
  EXPECT_NEAR(seen[1] - seen[0], 25, 1e-3f);
  EXPECT_NEAR(seen[2] - seen[1], 25, 1e-3f);
  const float peak = *std::max_element(seen.begin(), seen.end());
  EXPECT_GE(peak, 75 - 1e-3f);
  EXPECT_LE(peak, 100 + 1e-3f);
  // After the peak it falls by 75 / 0.5 / 30 = 5 a frame.
  const size_t top = size_t(std::max_element(seen.begin(), seen.end()) - seen.begin());
  ASSERT_LT(top + 2, seen.size());
  EXPECT_NEAR(seen[top] - seen[top + 1], 5, 1e-3f);
  // 0.1 s and 0.5 s, each one frame past its end: 4 + 16 frames.
  EXPECT_NEAR(float(seen.size()), 20, 2);
  EXPECT_EQ(seen.back(), 0);
  EXPECT_FALSE(pp_->PPLensDist->Active);
  EXPECT_FALSE(engine::GatherPostEffects().Lens);
}

// A vignette asked for again while one runs is the same single vignette: it ends 1.5 s after the
// first request, and peaks once at about 0.25 in the fever colour.
TEST_F(ScreenEffectsTest, AVignetteAskedTwiceRunsOnce) {
  pp_->EnableEffect(PPVolumeController::kFeverVignette);
  EXPECT_EQ(pp_->PPVignette->VignetteColor, engine::Color(1, 0.3f, 0.05f, 1));
  int frames = 0;
  float peak = 0;
  while (pp_->IsRunning(PPEffectEnum::VIGNETTE) && frames < 600) {
    if (frames == 30) pp_->PlayFeverEffect(4);
    if (frames == 40) pp_->EnableEffect(PPVolumeController::kFeverVignette);
    run_.Step();
    ++frames;
    peak = std::max(peak, pp_->PPVignette->Intensity);
    if (frames == 45) {
      EXPECT_TRUE(engine::GatherPostEffects().Vignette);
    }
  }
  EXPECT_NEAR(float(frames), 1.5f * 60, 3);
  EXPECT_NEAR(peak, 0.25f, 0.25f / 45 + 1e-4f);
  EXPECT_EQ(pp_->PPVignette->Intensity, 0);
  EXPECT_FALSE(engine::GatherPostEffects().Vignette);
  // Once ended, a new one may start: PlayFeverEffect(2) is 1 s in, 1 s out.
  const std::vector<float> again = Play({PPEffectEnum::VIGNETTE, 1, 1, 0.25f});
  EXPECT_NEAR(float(again.size()), 120, 3);
}

// A volume whose profile has no lens distortion: the punch does nothing, and its routine still
// ends so the next one may start.
TEST_F(ScreenEffectsTest, AMissingEffectIsSkippedAndItsRoutineEnds) {
  pp_->PPVolume->Profile->Components.erase(
      std::remove_if(pp_->PPVolume->Profile->Components.begin(), pp_->PPVolume->Profile->Components.end(),
                     [](const auto& e) { return dynamic_cast<engine::LensDistortion*>(e.get()) != nullptr; }),
      pp_->PPVolume->Profile->Components.end());
  auto* other = engine::Object::Create("Post2")->AddComponent<PPVolumeController>();
  other->PPVolume = pp_->PPVolume.Get();
  run_.Step();
  ASSERT_EQ(other->PPLensDist, nullptr);
  other->EnableEffect(PPVolumeController::kFeverLensDist);
  EXPECT_TRUE(run_.StepUntil([other] { return !other->IsRunning(PPEffectEnum::LENS_DIST); }, 60));
  EXPECT_FALSE(engine::GatherPostEffects().Lens);
}

// The whole game, played by careful taps: when the gauge fills, the vignette comes on and then
// goes off again; a dash in fever punches the lens on and off.
class FeverEffectsTest : public Testing::VisualsGameTest {};

TEST_F(FeverEffectsTest, TheFeverSwitchesTheVolumesEffectsOnAndOff) {
  ASSERT_NO_FATAL_FAILURE(StartLevel());
  PPVolumeController* pp = level_->PostProcessEffects.Get();
  ASSERT_TRUE(pp) << "the main scene has no post volume";
  Fever* fever = level_->Fever.Get();
  ASSERT_TRUE(fever);
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  EXPECT_FALSE(engine::GatherPostEffects().Any()) << "effects before any fever";
  // A gauge that one obstacle fills.
  fever->AddFever = fever->MaxFever;
  ASSERT_TRUE(ClearDash());
  EXPECT_FALSE(engine::GatherPostEffects().Lens) << "a lens punch outside fever";
  ASSERT_TRUE(StepUntil([fever] { return fever->IsFull(); }, 120));
  EXPECT_TRUE(pp->IsRunning(PPEffectEnum::VIGNETTE));
  EXPECT_TRUE(StepUntil([] { return engine::GatherPostEffects().Vignette; }, 30)) << "no vignette in fever";
  EXPECT_TRUE(StepUntil([] { return !engine::GatherPostEffects().Vignette; }, 300)) << "the vignette stayed";
  ASSERT_TRUE(StepUntil([this] { return HeroTakesTaps() && HeroPathClear(); }, 1200));
  TapCentre();
  EXPECT_TRUE(StepUntil([] { return engine::GatherPostEffects().Lens; }, 30)) << "no lens punch on a fever dash";
  EXPECT_TRUE(StepUntil([] { return !engine::GatherPostEffects().Any(); }, 3000)) << "the effects stayed on";
  EXPECT_EQ(pp->PPVignette->Intensity, 0);
  EXPECT_EQ(pp->PPLensDist->Intensity, 0);
}

}  // namespace
}  // namespace Brannoc
