/*
 * Builds volumes with a vignette and a lens distortion and checks the settings gathered from them
 * for the post-processing pass. Gathering reads the live components and profiles, so an edit shows
 * in the next call without running a frame. The last test needs no engine: it parses profiles from
 * JSON and looks their effects up by type and by name.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/render/volume.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

Volume* MakeVolume(float vignette, float lens, float priority = 0) {
  auto profile = std::make_shared<VolumeProfile>();
  profile->Add<Vignette>()->Intensity = vignette;
  profile->Add<LensDistortion>()->Intensity = lens;
  auto* v = Object::Create("Volume")->AddComponent<Volume>();
  v->Profile = profile;
  v->Priority = priority;
  return v;
}

TEST(Volume, ActiveEffectsOfEnabledVolumesAreGathered) {
  HeadlessRunner run;
  EXPECT_FALSE(GatherPostEffects().Any()) << "no volume, no pass";
  Volume* v = MakeVolume(0.25f, 75);
  PostEffects fx = GatherPostEffects();
  EXPECT_TRUE(fx.Vignette);
  EXPECT_FLOAT_EQ(fx.VignetteIntensity, 0.25f);
  EXPECT_TRUE(fx.Lens);
  EXPECT_FLOAT_EQ(fx.LensIntensity, 75);

  v->Profile->TryGet<Vignette>()->Active = false;
  v->Profile->TryGet<LensDistortion>()->Intensity = 0;
  EXPECT_FALSE(GatherPostEffects().Any()) << "inactive and zero-intensity effects cost nothing";

  v->Profile->TryGet<LensDistortion>()->Intensity = -250;
  EXPECT_FLOAT_EQ(GatherPostEffects().LensIntensity, -100) << "clamped to -100..100";
  // The weight applies after the clamp: -250 becomes -100, then half of that is -50. Weighting
  // first would give -125 and a clamped -100.
  v->Weight = 0.5f;
  EXPECT_FLOAT_EQ(GatherPostEffects().LensIntensity, -50);
  v->SetEnabled(false);
  EXPECT_FALSE(GatherPostEffects().Any());
}

TEST(Volume, HigherPriorityWins) {
  HeadlessRunner run;
  // The winner is made first, so the result cannot come from the later volume simply overwriting
  // the earlier one.
  MakeVolume(0.9f, 10, 5);
  MakeVolume(0.1f, 20, 1);
  PostEffects fx = GatherPostEffects();
  EXPECT_FLOAT_EQ(fx.VignetteIntensity, 0.9f);
  EXPECT_FLOAT_EQ(fx.LensIntensity, 10);
}

TEST(VolumeProfile, ReadsTheDocumentedForm) {
  auto r = VolumeProfile::FromJson(R"({"Vignette": {"Active": false, "Color": [1, 0, 0, 1], "Intensity": 0.25,
      "Smoothness": 0.4, "Rounded": true}, "LensDistortion": {"Intensity": -30, "Scale": 1.2}})",
                                   "Fever");
  ASSERT_TRUE(r.Ok()) << r.Error();
  const Vignette* v = r.Value()->TryGet<Vignette>();
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->Active);
  EXPECT_EQ(v->VignetteColor, Color::Red());
  EXPECT_FLOAT_EQ(v->Smoothness, 0.4f);
  EXPECT_TRUE(v->Rounded);
  const LensDistortion* l = r.Value()->TryGet<LensDistortion>();
  ASSERT_NE(l, nullptr);
  // The JSON leaves Active out for this effect, so it keeps its default of true.
  EXPECT_TRUE(l->Active);
  EXPECT_FLOAT_EQ(l->Intensity, -30);
  VolumeEffect* by_name = nullptr;
  EXPECT_TRUE(r.Value()->TryGet("LensDistortion", by_name));
  EXPECT_EQ(by_name, l);
  // In turn: a root that is not an object, an unknown effect, text for a number, and a number for
  // an effect.
  for (const char* bad : {"[]", R"({"Bloom": {}})", R"({"Vignette": {"Intensity": "high"}})", R"({"Vignette": 3})"})
    EXPECT_FALSE(VolumeProfile::FromJson(bad, "Bad").Ok()) << bad;
}

}  // namespace
}  // namespace engine
