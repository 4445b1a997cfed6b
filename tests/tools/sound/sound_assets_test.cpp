// The game's own sounds, rendered from content/sounds/ by the tool as the build does, and measured
// as a listener would judge them: a hit is low, a whoosh rises and falls, chimes climb, the click
// is short, the music joins its start.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/audio/audio_clip.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/sound/sound_measures.h"
#include "tools/sound/sound_tool.h"

namespace {

using namespace Brannoc::Tools::Testing;
using Json = nlohmann::json;

std::filesystem::path SoundsDir() {
  const char* dir = std::getenv("BRANNOC_SOURCE_DIR");
  return std::filesystem::path(dir ? dir : BRANNOC_SOURCE_DIR) / "content" / "sounds";
}

Json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return Json::parse(in);
}

// Every recipe rendered once for the whole suite.
class SoundAssetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new Brannoc::Testing::TempFolder();
    rendered_ = new std::map<std::string, std::vector<uint8_t>>();
    for (const auto& entry : std::filesystem::directory_iterator(SoundsDir())) {
      if (entry.path().extension() != ".json") continue;
      const std::string stem = entry.path().stem().string();
      const auto wav = temp_->Path() / (stem + ".wav");
      std::ostringstream out, err;
      const int status = Brannoc::Tools::RunSoundTool({entry.path().string(), wav.string()}, out, err);
      EXPECT_EQ(status, 0) << err.str();
      (*rendered_)[stem] = ReadBytes(wav.string());
    }
  }
  static void TearDownTestSuite() {
    delete rendered_;
    delete temp_;
  }

  static const std::vector<uint8_t>& Bytes(const std::string& stem) {
    const auto found = rendered_->find(stem);
    if (found == rendered_->end()) {
      ADD_FAILURE() << "no recipe " << stem;
      static const std::vector<uint8_t> none;
      return none;
    }
    return found->second;
  }
  static Pcm Sound(const std::string& stem) { return ReadCanonicalWav(Bytes(stem)); }
  static std::vector<double> Mono(const std::string& stem) {
    Pcm pcm = Sound(stem);
    return pcm.Channel.empty() ? std::vector<double>{} : pcm.Channel[0];
  }

  static inline Brannoc::Testing::TempFolder* temp_ = nullptr;
  static inline std::map<std::string, std::vector<uint8_t>>* rendered_ = nullptr;
};

// The clip arrays of the sound kinds, each with at least one recipe named <array>_1.
const char* const kClipArrays[] = {"LoadingRun",    "LoadingFinish", "SUIClick",     "JumpStart",      "JumpFly",    "JumpStop",
                                   "Dash",          "DashSlowMo",    "CheckPoint",   "CheckPoint2",    "CheckPointLast",
                                   "HitObstacle",   "FlyBack",       "HitScreen",    "SlowMoCollected", "Win",        "ShowUI",
                                   "SShowPosWin"};

TEST_F(SoundAssetsTest, EveryKindHasASoundAndEverySoundItsOrigin) {
  for (const char* array : kClipArrays) EXPECT_TRUE(rendered_->count(std::string(array) + "_1")) << array;
  EXPECT_TRUE(rendered_->count("BackgroundMusic"));
  std::ifstream in(SoundsDir() / "README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [stem, bytes] : *rendered_)
    EXPECT_NE(readme.find("| `" + stem + "` |"), std::string::npos) << stem << " has no row in content/sounds/README.md";
}

TEST_F(SoundAssetsTest, EveryFileIsTheLengthOfItsRecipeAndNeverClips) {
  for (const auto& [stem, bytes] : *rendered_) {
    SCOPED_TRACE(stem);
    const Json recipe = ReadJson(SoundsDir() / (stem + ".json"));
    const Pcm pcm = ReadCanonicalWav(bytes);
    EXPECT_EQ(pcm.Format, 1);
    EXPECT_EQ(pcm.Bits, 16);
    EXPECT_EQ(pcm.Rate, 44100);
    std::size_t frames = 0;
    if (recipe["kind"] == "music") {
      EXPECT_EQ(pcm.Channels, 2);
      const double seconds = recipe["bars"].get<double>() * recipe.value("beats_per_bar", 4.0) * 60.0 / recipe["tempo"].get<double>();
      frames = std::size_t(std::llround(seconds * 44100));
    } else {
      EXPECT_EQ(pcm.Channels, 1);
      frames = std::size_t(std::llround(recipe["duration"].get<double>() * 44100));
      // Effects are short: under a second, but for the fanfare and the loading loop.
      EXPECT_LE(recipe["duration"].get<double>(), stem == "Win_1" ? 2.0 : stem == "LoadingRun_1" ? 1.25 : 1.0);
    }
    EXPECT_EQ(pcm.Frames(), frames);
    int peak = 0;
    for (const auto& channel : pcm.Raw)
      for (int v : channel) peak = std::max(peak, std::abs(v));
    EXPECT_LT(peak, 32767);     // never at full scale
    EXPECT_GT(peak, 32767 / 2);  // and not left quiet
    const auto clip = engine::AudioClip::FromBytes(bytes, stem);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Samples(), int64_t(frames));
  }
}

TEST_F(SoundAssetsTest, RecipesRenderToTheSameBytesEveryTime) {
  Brannoc::Testing::TempFolder temp;
  for (const char* stem : {"Dash_1", "HitScreen_1", "BackgroundMusic"}) {
    const auto wav = temp.Path() / "again.wav";
    std::ostringstream out, err;
    ASSERT_EQ(Brannoc::Tools::RunSoundTool({(SoundsDir() / (std::string(stem) + ".json")).string(), wav.string()}, out, err), 0);
    EXPECT_EQ(ReadBytes(wav.string()), Bytes(stem)) << stem;
  }
  // The seed is what makes the noise: another seed, other bytes, the same length.
  Json recipe = ReadJson(SoundsDir() / "Dash_1.json");
  recipe["seed"] = recipe["seed"].get<int>() + 1;
  std::ofstream(temp.Path() / "reseeded.json") << recipe.dump();
  std::ostringstream out, err;
  ASSERT_EQ(Brannoc::Tools::RunSoundTool({(temp.Path() / "reseeded.json").string(), (temp.Path() / "reseeded.wav").string()}, out, err), 0);
  const auto reseeded = ReadBytes((temp.Path() / "reseeded.wav").string());
  EXPECT_EQ(reseeded.size(), Bytes("Dash_1").size());
  EXPECT_NE(reseeded, Bytes("Dash_1"));
}

TEST_F(SoundAssetsTest, TheClickIsShortAndSharp) {
  const Pcm click = Sound("SUIClick_1");
  EXPECT_LT(click.Seconds(), 0.05);
  const auto& x = click.Channel[0];
  EXPECT_GT(Rms(Window(x, 0.0, 0.01, 44100)), 10.0 * Rms(Window(x, 0.03, 0.01, 44100)));
  for (const char* pop : {"ShowUI_1", "SShowPosWin_1"}) EXPECT_LT(Sound(pop).Seconds(), 0.35) << pop;
}

TEST_F(SoundAssetsTest, HitsAreLowThuds) {
  for (const char* hit : {"HitObstacle_1", "HitObstacle_2", "HitObstacle_3", "JumpStop_1"}) {
    const auto x = Mono(hit);
    EXPECT_GT(EnergyShareBelow(x, 44100, 200.0), 0.6) << hit;
    // Struck, then dying away.
    EXPECT_GT(Rms(Window(x, 0.0, 0.05, 44100)), 5.0 * Rms(Window(x, double(x.size()) / 44100 - 0.05, 0.05, 44100))) << hit;
  }
}

TEST_F(SoundAssetsTest, TheScreenHitIsACrackOverAThump) {
  for (const char* hit : {"HitScreen_1", "HitScreen_2"}) {
    const auto x = Mono(hit);
    // The first 25 ms are mostly crack (above 2 kHz); the whole is still heavy at the bottom.
    EXPECT_LT(EnergyShareBelow(Window(x, 0.0, 0.025, 44100), 44100, 2000.0), 0.5) << hit;
    EXPECT_GT(EnergyShareBelow(x, 44100, 200.0), 0.25) << hit;
  }
}

TEST_F(SoundAssetsTest, WhooshesRiseAndFall) {
  struct Case {
    const char* stem;
    double peakAt;  // seconds: where the recipe's band-pass is highest
  };
  const Case dashes[] = {{"Dash_1", 0.14}, {"Dash_2", 0.11}, {"Dash_3", 0.17}, {"DashSlowMo_1", 0.35}};
  std::map<std::string, double> top_centroid;
  for (const Case& c : dashes) {
    const auto x = Mono(c.stem);
    const double seconds = double(x.size()) / 44100;
    // Measured over the noise's band: the slow dash has a sinking tone under 150 Hz beneath it.
    const double start = Centroid(Window(x, 0.0, 0.03, 44100), 44100, 150.0);
    const double top = Centroid(Window(x, c.peakAt - 0.015, 0.03, 44100), 44100, 150.0);
    const double end = Centroid(Window(x, seconds - 0.08, 0.03, 44100), 44100, 150.0);
    EXPECT_GT(top, 1.5 * start) << c.stem << " start " << start << " top " << top;
    EXPECT_GT(top, 1.5 * end) << c.stem << " top " << top << " end " << end;
    // Swelling to the middle, not a hit.
    EXPECT_GT(Rms(Window(x, c.peakAt - 0.015, 0.03, 44100)), 2.0 * Rms(Window(x, 0.0, 0.02, 44100))) << c.stem;
    top_centroid[c.stem] = top;
  }
  // The slow-motion dash is the deeper, longer one.
  for (const char* dash : {"Dash_1", "Dash_2", "Dash_3"}) {
    EXPECT_LT(top_centroid["DashSlowMo_1"], top_centroid[dash]);
    EXPECT_GT(Sound("DashSlowMo_1").Seconds(), 1.5 * Sound(dash).Seconds());
  }
}

TEST_F(SoundAssetsTest, TheBodyFliesOffWithAFallingSwoosh) {
  const auto x = Mono("FlyBack_1");
  const double seconds = double(x.size()) / 44100;
  EXPECT_GT(Centroid(Window(x, 0.05, 0.1, 44100), 44100), 2.0 * Centroid(Window(x, seconds - 0.25, 0.1, 44100), 44100));
}

TEST_F(SoundAssetsTest, ChimesClimbAndGetHigherNearTheEnd) {
  double previous = 0;
  for (const char* chime : {"CheckPoint_1", "CheckPoint2_1", "CheckPointLast_1"}) {
    const auto x = Mono(chime);
    // The pitch of the first note against that of the last (each window holds one note's start).
    const double first = StrongestFrequency(Window(x, 0.0, 0.04, 44100), 44100, 300.0);
    const double last = StrongestFrequency(Window(x, 0.2, 0.15, 44100), 44100, 300.0);
    EXPECT_GT(last, first * 1.2) << chime << " first " << first << " last " << last;
    EXPECT_GT(last, previous * 1.2) << chime;
    previous = last;
  }
}

TEST_F(SoundAssetsTest, TheSparkleAndTheFanfareAreBright) {
  // Most of the sparkle's energy sits above 1 kHz; the fanfare has its held chord after the run-up.
  EXPECT_LT(EnergyShareBelow(Mono("SlowMoCollected_1"), 44100, 1000.0), 0.3);
  const auto win = Mono("Win_1");
  EXPECT_GT(Rms(Window(win, 0.5, 0.4, 44100)), Rms(Window(win, 0.0, 0.4, 44100)));
}

TEST_F(SoundAssetsTest, TheMusicLoopJoinsItsStartWithoutAClick) {
  const Pcm music = Sound("BackgroundMusic");
  ASSERT_EQ(music.Channels, 2);
  EXPECT_EQ(music.Frames(), 16u * 4 * 21000);  // 126 beats a minute is 21000 frames a beat
  for (const auto& x : music.Raw) {
    int largest_step = 0;
    for (std::size_t i = 1; i < x.size(); ++i) largest_step = std::max(largest_step, std::abs(x[i] - x[i - 1]));
    const int seam = std::abs(x.front() - x.back());
    EXPECT_LE(seam, largest_step);
    // And the seam is no louder a step than the music's own steps are around it.
    int around = 0;
    for (std::size_t i = 1; i < 64; ++i) around = std::max({around, std::abs(x[i] - x[i - 1]), std::abs(x[x.size() - i] - x[x.size() - i - 1])});
    EXPECT_LE(seam, 2 * around + 1);
  }
}

}  // namespace
