// The music as OGG Vorbis: the game's loop rendered by the tool to .ogg, decoded back with
// libvorbisfile, keeps its exact length, its sound and a seamless join of its end and start.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/audio_clip.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/sound/sound_measures.h"
#include "tools/sound/ogg_writer.h"
#include "tools/sound/recipe.h"
#include "tools/sound/sound_tool.h"
#include "tools/sound/synth.h"

namespace {

using namespace Brannoc::Tools;

struct Decoded {
  int Channels = 0;
  long Rate = 0;
  std::vector<std::vector<double>> Channel;  // -1..1
  std::size_t Frames() const { return Channel.empty() ? 0 : Channel[0].size(); }
};

struct Memory {
  const std::vector<uint8_t>* Bytes;
  std::size_t At = 0;
};
std::size_t Read(void* out, std::size_t size, std::size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  const std::size_t n = std::min(count, (m->Bytes->size() - m->At) / std::max<std::size_t>(size, 1));
  std::memcpy(out, m->Bytes->data() + m->At, n * size);
  m->At += n * size;
  return n;
}

Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  Memory memory{&bytes};
  OggVorbis_File file;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, ov_callbacks{Read, nullptr, nullptr, nullptr}) != 0) {
    ADD_FAILURE() << "not an OGG Vorbis stream";
    return d;
  }
  const vorbis_info* info = ov_info(&file, -1);
  d.Channels = info->channels;
  d.Rate = info->rate;
  d.Channel.resize(std::size_t(d.Channels));
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&file, &pcm, 4096, &section);
    if (n <= 0) break;
    for (int c = 0; c < d.Channels; ++c) d.Channel[std::size_t(c)].insert(d.Channel[std::size_t(c)].end(), pcm[c], pcm[c] + n);
  }
  ov_clear(&file);
  return d;
}

std::filesystem::path Recipe(const std::string& stem) {
  const char* dir = std::getenv("BRANNOC_SOURCE_DIR");
  return std::filesystem::path(dir ? dir : BRANNOC_SOURCE_DIR) / "content" / "sounds" / (stem + ".json");
}

std::vector<uint8_t> RunTool(const std::string& stem, const std::filesystem::path& out_file) {
  std::ostringstream out, err;
  EXPECT_EQ(RunSoundTool({Recipe(stem).string(), out_file.string()}, out, err), 0) << err.str();
  return Brannoc::Tools::Testing::ReadBytes(out_file.string());
}

// The game's music, rendered once to samples and through the tool to OGG.
class OggMusicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new Brannoc::Testing::TempFolder();
    std::ifstream in(Recipe("BackgroundMusic"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    source_ = new Audio(Render(ParseRecipe(text, "BackgroundMusic.json")));
    ogg_ = new std::vector<uint8_t>(RunTool("BackgroundMusic", temp_->Path() / "BackgroundMusic.ogg"));
    decoded_ = new Decoded(Decode(*ogg_));
  }
  static void TearDownTestSuite() {
    delete decoded_;
    delete ogg_;
    delete source_;
    delete temp_;
  }
  static inline Brannoc::Testing::TempFolder* temp_ = nullptr;
  static inline Audio* source_ = nullptr;
  static inline std::vector<uint8_t>* ogg_ = nullptr;
  static inline Decoded* decoded_ = nullptr;
};

TEST_F(OggMusicTest, TheLoopKeepsItsExactLengthAndIsATenthOfTheWav) {
  ASSERT_EQ(decoded_->Channels, 2);
  EXPECT_EQ(decoded_->Rate, 44100);
  EXPECT_EQ(int64_t(decoded_->Frames()), source_->Frames());
  const std::size_t wav_bytes = 44 + source_->Samples.size() * 2;
  EXPECT_LT(ogg_->size() * 8, wav_bytes);
  // The engine reads the same length from the file without decoding it.
  const auto clip = engine::AudioClip::FromBytes(*ogg_, "BackgroundMusic");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->GetFormat(), engine::AudioClip::Format::OGG);
  EXPECT_EQ(clip->Samples(), source_->Frames());
}

TEST_F(OggMusicTest, TheDecodedMusicIsTheRenderedOneAndItsSeamDoesNotClick) {
  ASSERT_EQ(int64_t(decoded_->Frames()), source_->Frames());
  const std::size_t frames = decoded_->Frames();
  for (std::size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c));
    const std::vector<double>& d = decoded_->Channel[c];
    // Close to what was rendered, sample for sample: the codec's error far under the music.
    double signal = 0, error = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const double s = source_->Samples[i * 2 + c];
      signal += s * s;
      error += (d[i] - s) * (d[i] - s);
    }
    EXPECT_GT(10 * std::log10(signal / error), 15.0);  // dB
    // Going round, the step from the last sample to the first is no larger than the music's own
    // steps near the seam: no click where the loop joins.
    double steps = 0;
    for (std::size_t i = 1; i < 4410; ++i) steps = std::max({steps, std::abs(d[i] - d[i - 1]), std::abs(d[frames - i] - d[frames - i - 1])});
    EXPECT_LE(std::abs(d[0] - d[frames - 1]), steps);
    // And what the rendered loop joins with, within the codec's error.
    const double rendered_seam = source_->Samples[c] - source_->Samples[(frames - 1) * 2 + c];
    EXPECT_NEAR(d[0] - d[frames - 1], rendered_seam, 0.05);
  }
}

TEST(OggWriterTest, TheSameSamplesGiveTheSameBytesAndAnEffectIsMono) {
  Brannoc::Testing::TempFolder temp;
  const std::vector<uint8_t> once = RunTool("Dash_1", temp.Path() / "once.ogg");
  const std::vector<uint8_t> again = RunTool("Dash_1", temp.Path() / "again.ogg");
  EXPECT_EQ(once, again);
  const Decoded d = Decode(once);
  EXPECT_EQ(d.Channels, 1);
  EXPECT_EQ(d.Frames(), std::size_t(std::llround(0.42 * 44100)));
  // Another stream serial number is another file of the same sound.
  Audio tone;
  tone.Samples.assign(44100, 0.0);
  for (std::size_t i = 0; i < tone.Samples.size(); ++i) tone.Samples[i] = 0.5 * std::sin(2 * M_PI * 440 * double(i) / 44100);
  EXPECT_NE(EncodeOgg(tone, 1), EncodeOgg(tone, 2));
  EXPECT_EQ(Decode(EncodeOgg(tone, 1)).Frames(), 44100u);
  // Neither silence nor three channels trip the encoder up.
  Audio silence;
  silence.Samples.assign(100, 0.0);
  EXPECT_EQ(Decode(EncodeOgg(silence, 1)).Frames(), 100u);
  Audio three;
  three.Channels = 3;
  three.Samples.assign(300, 0.0);
  EXPECT_THROW((void)EncodeOgg(three, 1), std::invalid_argument);
}

}  // namespace
