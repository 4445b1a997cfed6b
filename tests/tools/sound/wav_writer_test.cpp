/*
 * Checks EncodeWav and ToPcm16 from both ends: byte for byte against a file spelled out by hand,
 * value by value at the edges of rounding and clamping, and by letting the engine's AudioClip load
 * the result. The tests share no state, so they hold in any order.
 */
#include "tools/sound/wav_writer.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "tests/tools/sound/sound_measures.h"

namespace {

using namespace Brannoc::Tools;

TEST(WavWriterTest, HeaderIsCanonicalPcm16) {
  // Two stereo frames: left 0.5, -1; right -0.25, 1.
  const Audio audio{2, 44100, {0.5, -0.25, -1.0, 1.0}};
  const std::vector<uint8_t> wav = EncodeWav(audio);
  const std::vector<uint8_t> expected = {
      'R', 'I', 'F', 'F', 44, 0, 0, 0,  // 36 + 8 data bytes
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      16, 0, 0, 0,                      // format block size
      1, 0,                             // PCM
      2, 0,                             // channels
      0x44, 0xAC, 0, 0,                 // 44100
      0x10, 0xB1, 0x02, 0,              // 176400 bytes a second
      4, 0,                             // bytes a frame
      16, 0,                            // bits
      'd', 'a', 't', 'a', 8, 0, 0, 0,
      0x00, 0x40,                       // 0.5 * 32767 = 16383.5, rounded away from zero: 16384
      0x00, 0xE0,                       // -0.25 * 32767 = -8191.75: -8192
      0x01, 0x80,                       // -32767
      0xFF, 0x7F};                      // 32767
  EXPECT_EQ(wav, expected);
}

TEST(WavWriterTest, SamplesRoundAndHoldAtFullScale) {
  struct Case {
    double in;
    int16_t out;
  };
  // Input beyond full scale is held rather than wrapped, and the negative end stops at -32767, so
  // -7.0 and -1.0 give the same value. The last three straddle the rounding point: 0.4 of a step
  // falls to 0, 0.6 rises to 1.
  const Case cases[] = {{0.0, 0},          {1.0, 32767},  {-1.0, -32767}, {1.5, 32767},
                        {-7.0, -32767},    {1e-6, 0},     {0.4 / 32767, 0}, {0.6 / 32767, 1},
                        {-0.6 / 32767, -1}};
  for (const Case& c : cases) EXPECT_EQ(ToPcm16(c.in), c.out) << c.in;
}

TEST(WavWriterTest, TheEngineReadsWhatItWrites) {
  // 44100 / 4 divides evenly into 11025 frames, which makes the length exactly a quarter second.
  Audio mono{1, 44100, std::vector<double>(44100 / 4, 0.25)};
  auto clip = engine::AudioClip::FromBytes(EncodeWav(mono), "Quarter");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->GetFormat(), engine::AudioClip::Format::WAV);
  EXPECT_EQ(clip->Channels(), 1);
  EXPECT_EQ(clip->Frequency(), 44100);
  EXPECT_EQ(clip->Samples(), 11025);
  EXPECT_FLOAT_EQ(clip->Length(), 0.25f);

  // The 600 interleaved values are 300 frames, so Samples() has to count per channel.
  Audio stereo{2, 44100, std::vector<double>(2 * 300, -0.5)};
  auto two = engine::AudioClip::FromBytes(EncodeWav(stereo), "Stereo");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->Channels(), 2);
  EXPECT_EQ(two->Samples(), 300);
}

}  // namespace
