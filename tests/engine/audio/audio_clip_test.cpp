/*
 * Checks that clips made from WAV or OGG bytes, or from a file, report the facts of the sound that
 * was encoded. MakeWav and MakeOgg build the input, so the expected length, rate and channels are
 * the arguments they were given. Unreadable input must give no clip and exactly one error line,
 * caught by a LogCapture opened just before the load.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "sound_files.h"

namespace engine {
namespace {

using engine::testing::MakeOgg;
using engine::testing::MakeWav;
using engine::testing::WavSamples;

struct ClipCase {
  const char* what;
  std::string bytes;
  AudioClip::Format format;
  double seconds;
  int frequency, channels;
};

TEST(AudioClip, ReadsLengthChannelsAndFrequencyOfWavAndOgg) {
  const ClipCase cases[] = {
      {"16-bit mono WAV", MakeWav(0.5, 22050, 1), AudioClip::Format::WAV, 0.5, 22050, 1},
      {"8-bit stereo WAV", MakeWav(1.25, 11025, 2, WavSamples::U8), AudioClip::Format::WAV, 1.25, 11025, 2},
      {"float stereo WAV", MakeWav(0.1, 48000, 2, WavSamples::F32), AudioClip::Format::WAV, 0.1, 48000, 2},
      {"mono OGG", MakeOgg(1.5, 22050, 1), AudioClip::Format::OGG, 1.5, 22050, 1},
      {"stereo OGG", MakeOgg(0.75, 44100, 2), AudioClip::Format::OGG, 0.75, 44100, 2},
  };
  HeadlessRunner run;
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto clip = AudioClip::FromBytes(std::string_view(c.bytes), "Tone");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), "Tone");
    EXPECT_EQ(clip->GetFormat(), c.format);
    EXPECT_EQ(clip->Frequency(), c.frequency);
    EXPECT_EQ(clip->Channels(), c.channels);
    // Samples are counted per channel, so stereo doesn't double them. The 8-bit case has 1.25 *
    // 11025 = 13781.25, rounded to 13781, which puts its length about 0.00002 s below 1.25.
    EXPECT_EQ(clip->Samples(), std::llround(c.seconds * c.frequency));
    EXPECT_NEAR(clip->Length(), c.seconds, 1e-4);
  }
}

TEST(AudioClip, LoadNamesTheClipAfterItsFile) {
  HeadlessRunner run;
  std::string path = run.DataDir() + "/jump_start.ogg";
  // The unnamed stream is closed at the end of this statement, so the file is complete before Load
  // opens it.
  std::ofstream(path, std::ios::binary) << MakeOgg(0.3, 22050, 1);
  auto clip = AudioClip::Load(path);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Name(), "jump_start");
  EXPECT_NEAR(clip->Length(), 0.3, 1e-4);
}

TEST(AudioClip, UnreadableInputIsAnErrorLineAndNoClip) {
  HeadlessRunner run;
  std::string wav = MakeWav(0.5, 22050, 1);
  std::string ogg = MakeOgg(0.5, 22050, 1);
  const std::string missing = run.DataDir() + "/nowhere.wav";
  {
    LogCapture log;
    EXPECT_FALSE(AudioClip::Load(missing));
    EXPECT_EQ(log.Lines(LogLevel::ERROR), std::vector<std::string>{"Audio clip file " + missing + " cannot be read"});
  }
  // MakeWav's header takes 44 bytes, so 30 end inside its format chunk. The first OGG page takes
  // 58, so 60 end just inside the second.
  struct Bad {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"empty", ""},
      {"text", "hello, this is not a sound"},
      {"WAV cut inside its header", wav.substr(0, 30)},
      {"OGG cut after its first page", ogg.substr(0, 60)},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    LogCapture log;
    EXPECT_FALSE(AudioClip::FromBytes(std::string_view(b.bytes), "Broken"));
    ASSERT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
    // rfind from position 0 can only match at the start, so the reason after the prefix is left
    // open.
    EXPECT_EQ(log.Lines(LogLevel::ERROR)[0].rfind("Audio clip 'Broken' cannot be read: ", 0), 0u) << log.Lines()[0];
  }
}

}  // namespace
}  // namespace engine
