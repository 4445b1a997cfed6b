/*
 * Drives audio sources through whole frames and checks what sounds, at what volume, and which
 * requests the audio system recorded. Each fixture test gets its own runner, and the runner's
 * frames carry the time, so clip lengths of 0.25 s and 1 s turn into exact expectations without
 * real waiting. The audio system's list of played records tells what was asked for, while voice
 * counts and sounding volumes tell what is heard. The SDL_mixer tests swap in a real back end
 * before they make a source, and the last test builds a windowed runtime itself.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app/headless_runner.h"
#include "engine/app/runtime.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/app_config.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "sound_files.h"

namespace engine {
namespace {

using engine::testing::MakeOgg;
using engine::testing::MakeWav;

// Members are built in the order they are declared: the runner comes first because the audio
// system is looked up while the next member is initialised. Destruction runs the other way, so the
// clips are released before the runner goes.
class AudioSourceTest : public ::testing::Test {
 protected:
  HeadlessRunner run;
  AudioSystem* audio = AudioSystem::Get();
  std::shared_ptr<AudioClip> click = AudioClip::FromBytes(std::string_view(MakeWav(0.25, 22050, 1)), "Click");
  std::shared_ptr<AudioClip> dash = AudioClip::FromBytes(std::string_view(MakeOgg(1.0, 22050, 1)), "Dash");

  // The source has no clip when it is added, so nothing plays on awake and the list of played
  // records stays empty until a test asks for a sound. The pointer is good only while its object
  // lives.
  AudioSource* MakeSource(const char* name = "Speaker") {
    return Object::Create(name)->AddComponent<AudioSource>();
  }
};

TEST_F(AudioSourceTest, HeadlessRunsUseTheSilentBackEnd) {
  ASSERT_NE(audio, nullptr);
  EXPECT_STREQ(audio->BackendName(), "null");
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEveryRequestIsRecorded) {
  AudioSource* sfx = MakeSource("Sfx");
  sfx->Volume = 0.8f;
  run.Step();
  // No step comes between this line and the plays, so the records must carry this same frame
  // number.
  uint64_t frame = Time::FrameCount();
  sfx->PlayOneShot(dash);
  sfx->PlayOneShot(click, 0.5f);
  sfx->PlayOneShot(click);
  EXPECT_EQ(sfx->VoiceCount(), 3);

  ASSERT_EQ(audio->Played().size(), 3u);
  const PlayRecord& first = audio->Played()[0];
  EXPECT_EQ(first.Clip, "Dash");
  EXPECT_EQ(first.Source, "Sfx");
  EXPECT_FLOAT_EQ(first.Volume, 0.8f);
  EXPECT_TRUE(first.OneShot);
  EXPECT_FALSE(first.Music);
  EXPECT_EQ(first.Frame, frame);
  // The scale given to the one-shot multiplies the source's volume: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(audio->Played()[1].Volume, 0.4f);
  EXPECT_EQ(audio->CountPlayed("Click"), 2);

  // The clicks end after a quarter of a second; the dash sounds on to its end at one second.
  run.AdvanceSeconds(0.3f);
  EXPECT_EQ(sfx->VoiceCount(), 1);
  EXPECT_TRUE(sfx->IsPlaying());
  // 0.3 + 0.75 = 1.05 s, just past the dash's one second.
  run.AdvanceSeconds(0.75f);
  EXPECT_FALSE(sfx->IsPlaying());
  EXPECT_EQ(sfx->VoiceCount(), 0);
}

TEST_F(AudioSourceTest, PlayLastsTheClipLoopsUntilStoppedAndRestarts) {
  AudioSource* src = MakeSource();
  src->Clip = click;
  src->Play();
  run.AdvanceSeconds(0.2f);
  EXPECT_TRUE(src->IsPlaying());
  EXPECT_NEAR(src->Time(), 0.2f, 1e-3f);
  // 0.2 + 0.1 = 0.3 s, past the click's 0.25 s, so a clip that does not loop ends by itself.
  run.AdvanceSeconds(0.1f);
  EXPECT_FALSE(src->IsPlaying());

  src->Loop = true;
  src->Play();
  run.AdvanceSeconds(1.1f);  // more than four passes
  EXPECT_TRUE(src->IsPlaying());
  // 1.1 s less four passes of 0.25 s leaves 0.1 s: the position wraps with the loop instead of
  // growing.
  EXPECT_NEAR(src->Time(), 0.1f, 1e-3f);
  src->Play();  // from the start again, one sound, not two
  EXPECT_EQ(src->VoiceCount(), 1);
  EXPECT_FLOAT_EQ(src->Time(), 0.0f);
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  // A frame after the stop must not start the looping clip again.
  run.Step();
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(audio->Played().back().Loop, true);
}

TEST_F(AudioSourceTest, SoundKeepsRealTimeInSlowMotion) {
  AudioSource* src = MakeSource();
  src->PlayOneShot(click);
  Time::SetTimeScale(0.05f);
  // At a scale of 0.05 these 0.3 s are only 0.015 s of game time, so the quarter-second click ends
  // here only if sound follows unscaled time.
  run.AdvanceSeconds(0.3f);
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourceTest, VolumeMuteAndTheListenerReachWhatIsPlaying) {
  AudioSource* src = MakeSource();
  src->Clip = dash;
  src->Volume = 0.5f;
  src->Play();
  EXPECT_FLOAT_EQ(src->SoundingVolume(), 0.5f);
  src->Volume = 0.25f;  // a plain field: applied within the frame
  run.Step();
  EXPECT_FLOAT_EQ(src->SoundingVolume(), 0.25f);
  // Unlike the source's own fields, the listener's settings show without a step: 0.25 * 0.5 =
  // 0.125.
  AudioListener::SetVolume(0.5f);
  EXPECT_FLOAT_EQ(src->SoundingVolume(), 0.125f);
  AudioListener::SetMuted(true);
  EXPECT_FLOAT_EQ(src->SoundingVolume(), 0.0f);
  EXPECT_TRUE(src->IsPlaying());  // silent, not stopped
  AudioListener::SetMuted(false);
  EXPECT_FLOAT_EQ(src->SoundingVolume(), 0.125f);
  src->Mute = true;
  run.Step();
  EXPECT_FLOAT_EQ(src->SoundingVolume(), 0.0f);
  // Values above the top are clamped to 1.
  AudioListener::SetVolume(7.0f);
  EXPECT_FLOAT_EQ(AudioListener::Volume(), 1.0f);
}

TEST_F(AudioSourceTest, PauseHoldsTheClipWhereItIs) {
  AudioSource* src = MakeSource();
  src->Clip = click;
  src->Play();
  run.AdvanceSeconds(0.1f);
  src->Pause();
  EXPECT_FALSE(src->IsPlaying());
  run.AdvanceSeconds(1.0f);
  // A paused sound keeps its voice although it does not count as playing; the second that passed
  // is four times the clip's length, so a clock still running would have ended it.
  EXPECT_EQ(src->VoiceCount(), 1);
  EXPECT_NEAR(src->Time(), 0.1f, 1e-3f);
  src->UnPause();
  EXPECT_TRUE(src->IsPlaying());
  // Play goes on from 0.1 s, and 0.1 + 0.2 = 0.3 s passes the end at 0.25 s.
  run.AdvanceSeconds(0.2f);
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenEnabledAndDisablingStops) {
  Object* o = Object::Create("Music");
  // The object is switched off before the component is added, so the clip and the loop flag are in
  // place by the time the source is first enabled.
  o->SetActive(false);
  auto* src = o->AddComponent<AudioSource>();
  src->Clip = dash;
  src->Loop = true;
  EXPECT_TRUE(audio->Played().empty());
  o->SetActive(true);
  EXPECT_TRUE(src->IsPlaying());
  ASSERT_EQ(audio->Played().size(), 1u);
  EXPECT_FALSE(audio->Played()[0].OneShot);
  src->SetEnabled(false);
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(src->VoiceCount(), 0);
  {
    LogCapture log;
    src->PlayOneShot(click);
    EXPECT_TRUE(log.Contains("Can not play a disabled audio source"));
  }
  // The refused one-shot leaves no record: still just the play on awake.
  EXPECT_EQ(audio->Played().size(), 1u);
}

TEST_F(AudioSourceTest, OneMusicPlaysAtATime) {
  AudioSource* a = MakeSource("Menu");
  AudioSource* b = MakeSource("Level");
  a->Clip = dash;
  b->Clip = dash;
  a->Music = b->Music = true;
  a->Loop = true;
  a->Play();
  run.AdvanceSeconds(2.0f);
  EXPECT_TRUE(a->IsPlaying());
  b->Play();
  // Starting the second music stops the first at once, with no frame in between.
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  // Effects on a music source still overlap the music.
  b->PlayOneShot(click);
  EXPECT_EQ(b->VoiceCount(), 2);
  EXPECT_TRUE(audio->Played()[0].Music);
  EXPECT_FALSE(audio->Played().back().Music);
}

TEST_F(AudioSourceTest, DestroyingTheSourceStopsItsSounds) {
  AudioSource* src = MakeSource();
  src->PlayOneShot(dash);
  // Fetched while the source is alive, since the source goes with its object.
  Object* o = &src->GetObject();
  DestroyImmediate(o);
  run.Step(2);
  // Nothing dangles in the audio system: a later source plays as usual.
  AudioSource* next = MakeSource();
  next->PlayOneShot(click);
  run.Step();
  EXPECT_TRUE(next->IsPlaying());
}

// The SDL_mixer back end on SDL's dummy driver: real mixing, no sound card.
class SdlMixerTest : public AudioSourceTest {
 protected:
  void SetUp() override {
    // SDL reads this variable when its audio starts, so it must be set before the back end is
    // made.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto backend = MakeSdlAudioBackend(error);
    ASSERT_TRUE(backend) << error;
    audio->UseBackend(std::move(backend));
  }
};

TEST_F(SdlMixerTest, OverlappingOneShotsGrowTheChannelsAndStopStopsThemAll) {
  ASSERT_STREQ(audio->BackendName(), "SDL_mixer");
  AudioSource* sfx = MakeSource();
  // 40 sounds at once go well past the 8 channels SDL_mixer starts with.
  for (int i = 0; i < 40; ++i) sfx->PlayOneShot(i % 2 ? click : dash);
  EXPECT_EQ(sfx->VoiceCount(), 40);
  EXPECT_TRUE(sfx->IsPlaying());
  EXPECT_EQ(audio->Played().size(), 40u);
  sfx->Stop();
  EXPECT_EQ(sfx->VoiceCount(), 0);
  EXPECT_FALSE(sfx->IsPlaying());
}

TEST_F(SdlMixerTest, VolumeAndListenerReachTheMixerAndMusicStreams) {
  AudioSource* src = MakeSource();
  src->Clip = dash;
  src->Loop = true;
  src->Volume = 0.5f;
  src->Play();
  EXPECT_TRUE(src->IsPlaying());
  // SDL_mixer keeps volumes as whole numbers from 0 to 128, so a volume read back may be off by up
  // to one such step.
  EXPECT_NEAR(src->SoundingVolume(), 0.5f, 1.0f / 128);
  AudioListener::SetVolume(0.5f);
  EXPECT_NEAR(src->SoundingVolume(), 0.25f, 1.0f / 128);
  src->Pause();
  EXPECT_FALSE(src->IsPlaying());
  src->UnPause();
  EXPECT_TRUE(src->IsPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());

  AudioSource* music = MakeSource("Music");
  music->Clip = dash;
  music->Music = true;
  music->Loop = true;
  music->Play();
  EXPECT_TRUE(music->IsPlaying());
  // The listener's 0.5 from above is still in force, and it alone lowers the music.
  EXPECT_NEAR(music->SoundingVolume(), 0.5f, 1.0f / 128);
  music->Stop();
  EXPECT_FALSE(music->IsPlaying());
}

// An OGG file whose audio is damaged past its headers: the clip is made (its length is in the
// headers), but the mixer cannot decode it. The first play of each kind logs it; later plays are
// silent and quiet (as an effect or as music: one line per clip), and other clips play on.
TEST_F(SdlMixerTest, AClipTheMixerCannotDecodeIsLoggedOnceAndStaysSilent) {
  std::string ogg = MakeOgg(2.0, 22050, 1);
  // Each Ogg page begins with "OggS", so this finds the last page. Its first 60 bytes are kept
  // because the page's fixed header holds the end position from which the length is worked out;
  // the bytes after them are overwritten with a fixed pattern, the same on every run.
  const size_t last_page = ogg.rfind("OggS");
  ASSERT_NE(last_page, std::string::npos);
  for (size_t i = last_page + 60; i < ogg.size(); ++i) ogg[i] = char(i * 37);
  auto broken = AudioClip::FromBytes(std::string_view(ogg), "Broken");
  // A second clip of the same bytes, so that the failure as music is logged apart from the failure
  // as an effect.
  auto broken_music = AudioClip::FromBytes(std::string_view(ogg), "BrokenMusic");
  ASSERT_TRUE(broken && broken_music);
  LogCapture log;
  AudioSource* sfx = MakeSource();
  AudioSource* music = MakeSource("Music");
  music->Clip = broken_music;
  music->Music = true;
  for (int i = 0; i < 5; ++i) {
    sfx->PlayOneShot(broken);
    music->Play();
    run.Step();
  }
  // The clip that already failed as music is now asked for as an effect: no third line may appear,
  // yet the request is counted, which makes 5 + 1 = 6.
  sfx->Clip = broken_music;
  sfx->Play();
  // The middle part of each line is the decoding libraries' own error text, so a change of library
  // can change it.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "Audio clip 'Broken' cannot be played: Tried to play a chunk with a bad frame; it stays silent",
                             "Audio clip 'BrokenMusic' cannot be played as music: ov_time_seek: OV_EINVAL; it stays silent"}));
  EXPECT_FALSE(sfx->IsPlaying());
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_EQ(audio->CountPlayed("Broken"), 5);  // asked for every time
  EXPECT_EQ(audio->CountPlayed("BrokenMusic"), 6);
  sfx->PlayOneShot(click);
  EXPECT_TRUE(sfx->IsPlaying());
}

// A windowed run opens its sound device at the first sound asked for, or at the end of the first
// frame when none is: not when the app starts, before the window (on SDL's dummy driver).
TEST(WindowedAudioTest, TheDeviceOpensAtTheFirstSoundOrAtTheEndOfTheFirstFrame) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string pattern = (std::filesystem::temp_directory_path() / "brannoc-audio-XXXXXX").string();
  // mkdtemp writes the folder's real name into the string itself, so from here on the pattern is
  // the path.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  auto click = AudioClip::FromBytes(std::string_view(MakeWav(0.25, 22050, 1)), "Click");
  for (bool sound_first : {true, false}) {
    SCOPED_TRACE(sound_first ? "a sound in the first frame" : "no sound");
    AppConfig config;
    config.Headless = false;
    config.DataDir = pattern;
    Runtime runtime(config);
    AudioSystem* audio = AudioSystem::Get();
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->BackendName(), "null") << "the device was opened when the app started";
    AudioSource* sfx = Object::Create("Sfx")->AddComponent<AudioSource>();
    if (sound_first) {
      sfx->PlayOneShot(click);
      // Checked before any frame has run, so only the one-shot can have opened the device.
      EXPECT_STREQ(audio->BackendName(), "SDL_mixer");
      EXPECT_TRUE(sfx->IsPlaying()) << "the sound that opened the device was lost";
    }
    // In the round without a sound, this frame's end is what opens the device.
    runtime.Frame(1.0f / 60.0f);
    EXPECT_STREQ(audio->BackendName(), "SDL_mixer");
    sfx->PlayOneShot(click);
    EXPECT_TRUE(sfx->IsPlaying());
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
}

}  // namespace
}  // namespace engine
