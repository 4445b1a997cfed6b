// The sound manager on the real game, headless: the package's clips and music as the loading scene
// loads them, variants and the random pick, the repeat interval, the two switches kept across a
// restart of the app, and damaged or missing sound files. What plays is read from the null back
// end's records (engine::AudioSystem::Played).
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/bundle_writer.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/platform/preferences.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/core/game.h"
#include "game/core/sound_manager.h"
#include "game/level/level_controller.h"
#include "tests/support/bundle_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace Brannoc {
namespace {

namespace fs = std::filesystem;

// A clip of `seconds` (8 kHz mono WAV) named `name`.
std::shared_ptr<engine::AudioClip> MakeClip(const std::string& name, double seconds) {
  return engine::AudioClip::FromBytes(engine::testing::MakeWav(uint32_t(seconds * 8000)), name);
}

class SoundManagerTest : public GameFixture {
 protected:
  static SoundManager* Sounds() { return Game::Exist() ? Game::Instance()->SoundManager.Get() : nullptr; }
  static engine::AudioSystem& Audio() { return *engine::AudioSystem::Get(); }

  // The effects played since the records were last cleared, by clip name, in order.
  static std::vector<std::string> EffectsPlayed() {
    std::vector<std::string> out;
    for (const engine::PlayRecord& r : Audio().Played())
      if (r.OneShot) out.push_back(r.Clip);
    return out;
  }
  static bool MusicPlaying() {
    const engine::AudioSource* bg = Sounds()->BGSource.Get();
    return bg && bg->IsPlaying();
  }
  // The log lines from line `from` on that name `text`.
  std::vector<std::string> LinesWith(const std::string& text, size_t from = 0) const {
    std::vector<std::string> out;
    const std::vector<std::string> lines = LogLines();
    for (size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) out.push_back(lines[i]);
    return out;
  }
};

// The kinds' arrays and how many variants the package gives each.
const std::map<std::string, size_t> kPackageVariants = {
    {"LoadingRun", 1}, {"LoadingFinish", 1}, {"SUIClick", 1},    {"JumpStart", 1},   {"JumpFly", 1},
    {"JumpStop", 1},   {"Dash", 3},          {"DashSlowMo", 1},  {"CheckPoint", 1},  {"CheckPoint2", 1},
    {"CheckPointLast", 1}, {"HitObstacle", 3}, {"FlyBack", 1},   {"HitScreen", 2},   {"SlowMoCollected", 1},
    {"Win", 1},        {"ShowUI", 1},        {"SShowPosWin", 1},
};

TEST_F(SoundManagerTest, FirstStartLoadsEveryClipOfThePackageAndPlaysTheLoadingSoundAndTheMusic) {
  StartGame();
  SoundManager* sounds = Sounds();
  ASSERT_TRUE(sounds);
  for (const auto& [array, variants] : kPackageVariants) {
    SCOPED_TRACE(array);
    const SoundManager::ClipArray* clips = sounds->ArrayNamed(array);
    ASSERT_TRUE(clips);
    ASSERT_EQ(clips->size(), variants);
    // In the order of their numbers, each a real sound.
    for (size_t i = 0; i < variants; ++i) {
      EXPECT_EQ((*clips)[i]->Name(), array + "_" + std::to_string(i + 1));
      EXPECT_GT((*clips)[i]->Length(), 0.03f);
    }
  }
  // Absent keys read as on.
  EXPECT_FALSE(sounds->IsMuted);
  EXPECT_FALSE(sounds->IsBGMuted);
  EXPECT_EQ(sounds->SFCVolume(), 1);
  EXPECT_EQ(sounds->BGMusicVolume(), 1);
  // The loading sound played first, and the music goes on looping into the main scene.
  ASSERT_FALSE(EffectsPlayed().empty());
  EXPECT_EQ(EffectsPlayed().front(), "LoadingRun_1");
  EXPECT_EQ(Audio().Played().front().Clip, "BackgroundMusic");
  EXPECT_EQ(Audio().Played().front().Source, "BGSource");
  EXPECT_TRUE(Audio().Played().front().Loop);
  EXPECT_EQ(Audio().CountPlayed("LoadingFinish_1"), 1);
  EXPECT_EQ(Audio().CountPlayed("BackgroundMusic"), 1);
  EXPECT_TRUE(MusicPlaying());
  const engine::AudioClip& music = *sounds->BGSource->Clip;
  EXPECT_EQ(music.GetFormat(), engine::AudioClip::Format::OGG);
  EXPECT_EQ(music.Channels(), 2);
  EXPECT_NEAR(music.Length(), 16 * 4 * 60.0 / 126, 0.001);  // 16 bars of 4 beats at 126 a minute
  AdvanceSeconds(music.Length() + 1);
  EXPECT_TRUE(MusicPlaying());
  EXPECT_EQ(Audio().CountPlayed("BackgroundMusic"), 1);  // one voice that loops, not restarts
  EXPECT_TRUE(LinesWith("Sound ").empty());
  EXPECT_TRUE(LinesWith("Audio clip").empty());
}

TEST_F(SoundManagerTest, VariantsByIndexAndARandomPickOfEveryVariant) {
  StartGame();
  SoundManager* sounds = Sounds();
  sounds->Dash = {MakeClip("a", 0.2), MakeClip("b", 0.2), MakeClip("c", 0.2)};
  sounds->JumpFly.clear();
  Audio().ClearPlayed();

  EXPECT_TRUE(sounds->PlaySound(SoundType::DASH, 2));
  EXPECT_FALSE(sounds->PlaySound(SoundType::DASH, 5));  // past the three variants
  EXPECT_FALSE(sounds->PlaySound(SoundType::DASH, 3));
  EXPECT_FALSE(sounds->PlaySound(SoundType::NONE, -1));
  EXPECT_FALSE(sounds->PlaySound(SoundType::NONE, 0));
  EXPECT_FALSE(sounds->PlaySound(SoundType::JUMP_FLY, -1));  // an empty array
  EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{"c"});

  // -1: uniformly one of the three; each play waits out the repeat interval first.
  Audio().ClearPlayed();
  constexpr int kPlays = 300;
  for (int i = 0; i < kPlays; ++i) {
    Step(7);  // 0.117 s
    EXPECT_TRUE(sounds->PlaySound(SoundType::DASH, -1));
  }
  std::map<std::string, int> picked;
  for (const std::string& clip : EffectsPlayed()) ++picked[clip];
  EXPECT_EQ(picked.size(), 3u);
  for (const char* clip : {"a", "b", "c"}) {
    EXPECT_GT(picked[clip], kPlays / 3 - 35) << clip;  // 100 expected, about 8 either way
    EXPECT_LT(picked[clip], kPlays / 3 + 35) << clip;
  }
}

TEST_F(SoundManagerTest, NothingPlaysBeforeInitNorWithoutAnEffectsSource) {
  StartGame();
  engine::Object* object = engine::Object::Create("LateSounds");
  SoundManager* late = object->AddComponent<SoundManager>();
  late->SFXSource = object->AddComponent<engine::AudioSource>();
  late->Dash = {MakeClip("a", 0.2)};
  EXPECT_FALSE(late->PlaySound(SoundType::DASH, 0));  // no table yet
  late->Init();
  EXPECT_TRUE(late->PlaySound(SoundType::DASH, 0));
  late->SFXSource = engine::Ref<engine::AudioSource>();
  Step(12);
  EXPECT_FALSE(late->PlaySound(SoundType::DASH, 0));
}

TEST_F(SoundManagerTest, ADelayedSoundWaitsScaledTime) {
  StartGame();
  SoundManager* sounds = Sounds();
  sounds->Win = {MakeClip("fanfare", 1.0)};
  Audio().ClearPlayed();
  engine::Time::SetTimeScale(0.5f);  // as in slow motion: 0.5 s of game time take a second
  sounds->PlaySoundWithDelay(SoundType::WIN, 0.5f);
  AdvanceSeconds(0.9f);
  EXPECT_TRUE(EffectsPlayed().empty());
  AdvanceSeconds(0.2f);
  EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{"fanfare"});
  engine::Time::SetTimeScale(1);
}

struct RepeatCase {
  const char* Name;
  float GlobalDelay;
  double ClipSeconds;
  int FramesBetween;  // 1/60 s each
  bool SecondPlays;
};

TEST_F(SoundManagerTest, TheSameClipRepeatsOnlyAfterItsInterval) {
  const RepeatCase cases[] = {
      {"0.05 s after, 0.1 s interval", 0.1f, 0.04, 3, false},
      {"in the same frame", 0.1f, 0.04, 0, false},
      {"0.2 s after, 0.1 s interval", 0.1f, 0.04, 12, true},
      {"interval 0: 1.9 s into a 2 s clip", 0.0f, 2.0, 114, false},
      {"interval 0: 2.1 s after a 2 s clip started", 0.0f, 2.0, 126, true},
      {"negative interval uses the clip's length too", -1.0f, 2.0, 114, false},
  };
  StartGame();
  SoundManager* sounds = Sounds();
  int n = 0;
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh clip name per case, so no case sees another's last play.
    sounds->SUIClick = {MakeClip("click" + std::to_string(n++), c.ClipSeconds)};
    sounds->GlobalSoundDelayValue = c.GlobalDelay;
    EXPECT_TRUE(sounds->PlaySound(SoundType::UI_CLICK, 0));
    Step(c.FramesBetween);
    EXPECT_EQ(sounds->PlaySound(SoundType::UI_CLICK, 0), c.SecondPlays);
  }
}

TEST_F(SoundManagerTest, TheIntervalIsPerClipNotPerKind) {
  StartGame();
  SoundManager* sounds = Sounds();
  sounds->Dash = {MakeClip("a", 0.2), MakeClip("b", 0.2)};
  sounds->Win = {MakeClip("fanfare", 1.0)};
  Audio().ClearPlayed();
  EXPECT_TRUE(sounds->PlaySound(SoundType::DASH, 0));
  EXPECT_TRUE(sounds->PlaySound(SoundType::DASH, 1));  // another variant of the kind
  EXPECT_TRUE(sounds->PlaySound(SoundType::WIN, 0));   // another kind
  EXPECT_FALSE(sounds->PlaySound(SoundType::DASH, 0));
  // Two kinds given the same clip share its interval.
  sounds->CheckPoint = {sounds->Dash[0]};
  EXPECT_FALSE(sounds->PlaySound(SoundType::CHECKPOINT, 0));
  EXPECT_EQ(EffectsPlayed(), (std::vector<std::string>{"a", "b", "fanfare"}));
}

TEST_F(SoundManagerTest, TheSwitchesAreKeptAcrossARestartOfTheApp) {
  StartGame();
  SoundManager* sounds = Sounds();
  sounds->MuteUISounds();
  sounds->MuteBG();
  EXPECT_TRUE(sounds->IsMuted);
  EXPECT_TRUE(sounds->IsBGMuted);
  EXPECT_EQ(engine::Preferences::GetInt("SOUND_VOLUME", -1), 0);
  EXPECT_EQ(engine::Preferences::GetInt("BG_MUSIC_VOLUME", -1), 0);
  EXPECT_EQ(sounds->SFXSource->Volume, 0.0f);
  EXPECT_FALSE(MusicPlaying());
  Step(12);
  EXPECT_FALSE(sounds->PlaySound(SoundType::DASH, -1));

  RestartApp();
  sounds = Sounds();
  EXPECT_TRUE(sounds->IsMuted);
  EXPECT_TRUE(sounds->IsBGMuted);
  EXPECT_FALSE(MusicPlaying());
  EXPECT_EQ(Audio().CountPlayed("BackgroundMusic"), 0);
  EXPECT_TRUE(EffectsPlayed().empty());  // not even the loading sounds
  EXPECT_FALSE(sounds->PlaySound(SoundType::DASH, -1));

  // Toggled back: stored 1, the music starts, the effects play.
  sounds->MuteUISounds();
  sounds->MuteBG();
  EXPECT_FALSE(sounds->IsMuted);
  EXPECT_FALSE(sounds->IsBGMuted);
  EXPECT_EQ(engine::Preferences::GetInt("SOUND_VOLUME", -1), 1);
  EXPECT_EQ(engine::Preferences::GetInt("BG_MUSIC_VOLUME", -1), 1);
  EXPECT_TRUE(MusicPlaying());
  Step();
  EXPECT_EQ(sounds->BGSource->SoundingVolume(), 1.0f);
  EXPECT_TRUE(sounds->PlaySound(SoundType::DASH, -1));

  RestartApp();
  sounds = Sounds();
  EXPECT_FALSE(sounds->IsMuted);
  EXPECT_FALSE(sounds->IsBGMuted);
  EXPECT_TRUE(MusicPlaying());
  EXPECT_EQ(Audio().CountPlayed("LoadingRun_1"), 1);
}

TEST_F(SoundManagerTest, EachSwitchTurnsOnlyItsOwnSoundsOff) {
  StartGame();
  SoundManager* sounds = Sounds();
  sounds->MuteBG();
  EXPECT_FALSE(MusicPlaying());
  Step(12);
  EXPECT_TRUE(sounds->PlaySound(SoundType::DASH, -1));
  sounds->MuteBG();
  sounds->MuteUISounds();
  EXPECT_TRUE(MusicPlaying());
  Step(12);
  EXPECT_FALSE(sounds->PlaySound(SoundType::DASH, -1));
}

// Damaged and missing files in a bundle of sounds: each logged once with its name, the rest plays.
TEST_F(SoundManagerTest, ADamagedOrMissingSoundIsLoggedOnceAndStaysSilent) {
  Testing::TempFolder temp;
  const std::string bundle = (temp.Path() / "sounds").string();
  ASSERT_EQ(engine::WriteBundleFile(bundle, {{"Dash_1.wav", engine::testing::MakeWav(1600)},
                                             {"Dash_2.wav", "RIFF....WAVEnot really"},
                                             {"Dash_3.wav", engine::testing::MakeWav(1600)},
                                             {"Dash_10.wav", engine::testing::MakeWav(1600)},
                                             {"Win_1.ogg", "OggS and then nothing"},
                                             {"HitScreen_1.wav", ""},
                                             {"Whoosh_1.wav", engine::testing::MakeWav(1600)},
                                             {"Readme.txt", "not a sound"}}),
            "");
  StartGame();
  engine::Object* object = engine::Object::Create("Sounds2");
  SoundManager* sounds = object->AddComponent<SoundManager>();
  sounds->SFXSource = object->AddComponent<engine::AudioSource>();
  sounds->BGSource = object->AddComponent<engine::AudioSource>();
  sounds->LoadClips(bundle);
  sounds->Init();

  // The good dashes in the order of their numbers (not of their names); the damaged one left out.
  ASSERT_EQ(sounds->Dash.size(), 3u);
  EXPECT_EQ(sounds->Dash[0]->Name(), "Dash_1");
  EXPECT_EQ(sounds->Dash[1]->Name(), "Dash_3");
  EXPECT_EQ(sounds->Dash[2]->Name(), "Dash_10");
  for (const char* name : {"'Dash_2'", "'Win_1'", "'HitScreen_1'", " Whoosh_1.wav ", " HitObstacle_1 ", " BackgroundMusic "})
    EXPECT_EQ(LinesWith(name).size(), 1u) << name;
  // A kind whose only file is damaged is named once, by the damage.
  EXPECT_TRUE(LinesWith(" Win_1 is missing").empty());
  EXPECT_EQ(LinesWith("Audio clip 'Dash_2' cannot be read").size(), 1u);
  EXPECT_EQ(LinesWith("Sound HitObstacle_1 is missing from the bundle sounds; HIT_OBSTACLE stays silent").size(), 1u);
  EXPECT_EQ(LinesWith("Sound BackgroundMusic is missing from the bundle sounds; the game plays without music").size(), 1u);
  EXPECT_EQ(LinesWith("Sound Whoosh_1.wav of the bundle sounds belongs to no sound kind; it is left out").size(), 1u);
  EXPECT_TRUE(LinesWith("Readme").empty());

  const size_t lines = LogLines().size();
  EXPECT_TRUE(sounds->PlaySound(SoundType::DASH, 1));
  for (SoundType silent : {SoundType::WIN, SoundType::HIT_SCREEN, SoundType::HIT_OBSTACLE}) {
    EXPECT_FALSE(sounds->PlaySound(silent, -1));
    EXPECT_FALSE(sounds->PlaySound(silent, 0));
  }
  EXPECT_FALSE(sounds->BGSource->IsPlaying());
  EXPECT_EQ(LogLines().size(), lines);  // playing logs nothing more
}

// The whole game on a package whose sounds bundle is missing or damaged: one line, then a silent
// game that plays on.
TEST_F(SoundManagerTest, TheGamePlaysOnSilentWithoutItsSoundsBundle) {
  const char* build = std::getenv("BRANNOC_BUILD_DIR");
  ASSERT_TRUE(build) << "the test runs from CTest, which names the build folder";
  const fs::path build_share = fs::path(build) / "share" / "brannoc";
  struct Case {
    const char* Name;
    std::optional<std::string> Bundle;  // nothing: no file
    const char* Line;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "Bundle \"sounds\" could not be loaded: cannot read "},
      {"cut short", std::string("PK\x03\x04 and no more", 17), "Bundle \"sounds\" could not be loaded from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Testing::TempFolder package;
    fs::copy(build_share, package.Path(), fs::copy_options::recursive);
    fs::remove(package.Path() / "assets" / "sounds");
    if (c.Bundle) engine::testing::WriteFile(package.Path() / "assets" / "sounds", *c.Bundle);
    ASSERT_EQ(::setenv("BRANNOC_PACKAGE_DIR", package.Path().c_str(), 1), 0);
    const size_t from = LogLines().size();
    StartGame();
    ASSERT_TRUE(Running());
    EXPECT_EQ(LinesWith(c.Line, from).size(), 1u);
    // Taps start a run and dash: the game plays on.
    LevelController* level = Game::Instance()->LevelController.Get();
    ASSERT_TRUE(level);
    for (int i = 0; i < 40 && level->CurrentGameState == GameState::START; ++i) {
      TapCentre();
      Step(30);
    }
    EXPECT_NE(level->CurrentGameState, GameState::START);
    for (int i = 0; i < 10; ++i) {
      TapCentre();
      Step(60);
    }
    EXPECT_FALSE(LinesWith("1 CHECKPOINT", from).empty() && LinesWith("GAME_OVER", from).empty() &&
                 level->CurrentGameState != GameState::GAME_OVER);
    EXPECT_TRUE(EffectsPlayed().empty());
    EXPECT_FALSE(MusicPlaying());
    EXPECT_EQ(LinesWith("sounds", from).size(), 1u);  // and no other line about the sounds
    StopApp();
    ::unsetenv("BRANNOC_PACKAGE_DIR");
  }
}

}  // namespace
}  // namespace Brannoc
