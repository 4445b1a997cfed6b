#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "tests/tools/sound/sound_measures.h"
#include "tools/sound/recipe.h"
#include "tools/sound/synth.h"

namespace {

using namespace Brannoc::Tools;

// One bar at 120 beats a minute (88200 frames): a held sine note in the last half beat, whose
// release, echo and reverb run past the end of the bar.
MusicRecipe TailAcrossTheSeam() {
  const char* text = R"({"kind": "music", "tempo": 120, "bars": 1, "peak": 0.5,
    "echo": {"delay": 0.1, "feedback": 0.4, "mix": 0.5}, "reverb": {"room": 0.7, "mix": 0.4},
    "instruments": {"tone": {"gate": 1.0, "echo": 0.5, "reverb": 0.5,
      "voices": [{"wave": "sine", "envelope": {"attack": 0.01, "release": 0.4}}]}},
    "patterns": {"late": {"step": 0.5, "notes": ". . . . . . . A4"}},
    "tracks": [{"instrument": "tone", "play": ["late"]}]})";
  return *ParseRecipe(text, "tail.json").Music;
}

TEST(MusicLoopTest, TheLoopIsExactlyItsBars) {
  const MusicRecipe music = TailAcrossTheSeam();
  EXPECT_EQ(music.LoopFrames(), 88200);
  EXPECT_EQ(RenderMusic(music).Frames(), 88200);
}

TEST(MusicLoopTest, WhatSoundsPastTheEndIsHeardAtTheStart) {
  const Audio audio = RenderMusic(TailAcrossTheSeam());
  // The only note starts at 1.75 s; its release (0.4 s) and the effects' tails run past 2 s and
  // are folded onto the start, so the first 0.3 s are not silent and end and start meet.
  double early = 0;
  for (int64_t i = 0; i < 44100 * 3 / 10; ++i) early = std::max(early, std::abs(audio.Samples[std::size_t(i * 2)]));
  EXPECT_GT(early, 0.05);
  for (int ch = 0; ch < 2; ++ch) {
    double largest_step = 0;
    const std::size_t frames = std::size_t(audio.Frames());
    for (std::size_t i = 1; i < frames; ++i)
      largest_step = std::max(largest_step, std::abs(audio.Samples[i * 2 + ch] - audio.Samples[(i - 1) * 2 + ch]));
    const double seam = std::abs(audio.Samples[std::size_t(ch)] - audio.Samples[(frames - 1) * 2 + std::size_t(ch)]);
    EXPECT_LE(seam, largest_step) << "channel " << ch;
    // An A4 sine at this level steps at most 2 pi 440 / 44100 of its amplitude a frame; a seam
    // cut without folding would jump by the note's whole amplitude.
    EXPECT_LT(seam, 0.1) << "channel " << ch;
  }
}

TEST(MusicLoopTest, PanningPlacesAnInstrument) {
  MusicRecipe music = TailAcrossTheSeam();
  music.EchoFx.Mix = 0;
  music.ReverbFx.Mix = 0;
  music.Instruments[0].Pan = -1.0;
  const Audio left = RenderMusic(music);
  double l = 0, r = 0;
  for (std::size_t i = 0; i < left.Samples.size(); i += 2) l += left.Samples[i] * left.Samples[i], r += left.Samples[i + 1] * left.Samples[i + 1];
  EXPECT_GT(l, 0.0);
  EXPECT_LT(r, l * 1e-12);
}

}  // namespace
