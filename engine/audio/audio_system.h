// The audio system: chooses the sound back end when the app starts, keeps the listener's volume,
// and records every play request.
//
//   A windowed run opens the sound device at the first sound asked for, or at the end of the first
//   frame if none is: opening it (or finding there is none) can take a tenth of a second, which
//   then passes while the window and the first scene are already up.
//
//   Headless runs (and runs where no sound device opens: one warning, then silence) use the null
//   back end, which still knows each clip's length, so sources play, finish and loop on time.
//
//   auto* audio = Host::Current().GetSystem<AudioSystem>();
//   run.Step(5);
//   for (const PlayRecord& r : audio->Played()) ...          // clip, volume, one-shot, frame
//   EXPECT_EQ(audio->CountPlayed("Dash"), 1);
//   audio->ClearPlayed();
//
//   AudioListener::SetVolume(0.5f);   // every source, music included
//   AudioListener::SetMuted(true);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/system.h"

namespace engine {

class AudioSource;

// One play request, as a source made it.
struct PlayRecord {
  std::string Clip{};    // the clip's name
  std::string Source{};  // the name of the source's object
  float Volume = 1;      // the source's volume times the one-shot's scale (0 when the source is muted)
  bool OneShot = false;
  bool Loop = false;
  bool Music = false;
  uint64_t Frame = 0;  // Time::FrameCount() when it was asked for
};

class AudioSystem : public System {
 public:
  // The running app's audio system, or null outside an app.
  static AudioSystem* Get();

  AudioBackend& Backend() {
    OpenDevice();
    return *backend_;
  }
  const char* BackendName() const { return backend_->Name(); }
  // Replaces the back end (tests use it to run SDL_mixer on SDL's dummy driver); stops all sound.
  void UseBackend(std::unique_ptr<AudioBackend> backend);

  const std::vector<PlayRecord>& Played() const { return played_; }
  int CountPlayed(std::string_view clip) const;
  void ClearPlayed() { played_.clear(); }

  float ListenerVolume() const { return listener_volume_; }
  void SetListenerVolume(float volume);
  bool ListenerMuted() const { return listener_muted_; }
  void SetListenerMuted(bool muted);

  void OnStart() override;
  void OnUpdate(float delta_time) override;
  void OnEndOfFrame() override;
  void OnApplicationPause(bool paused) override;
  void OnShutdown() override;

 private:
  friend class AudioSource;
  VoiceId Start(AudioSource& source, const VoiceRequest& request, bool one_shot);
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);
  void ApplyListener();
  // Opens the sound device when the run is to have one and it has not been tried yet.
  void OpenDevice();

  std::unique_ptr<AudioBackend> backend_;
  bool device_pending_ = false;  // a windowed run whose device is not opened yet (silent till then)
  std::vector<PlayRecord> played_;
  std::vector<AudioSource*> sources_;  // sources with voices that may still sound
  float listener_volume_ = 1;
  bool listener_muted_ = false;
};

// The one listener of the game: a volume over every sound, and a mute switch.
class AudioListener {
 public:
  static float Volume();
  static void SetVolume(float volume);  // clamped to 0..1
  static bool Muted();
  static void SetMuted(bool muted);
};

}  // namespace engine
