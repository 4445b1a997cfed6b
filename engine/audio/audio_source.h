// A sound source on a scene object: its own clip (Play/Stop/Pause, looping), one-shots that
// overlap anything already playing, and music (a source with Music set streams its clip).
//
//   auto* sfx = obj->AddComponent<AudioSource>();
//   sfx->PlayOneShot(click);                       // overlaps; the source's volume times 1
//   sfx->PlayOneShot(dash, 0.5f);                  // half of the source's volume
//
//   auto* bg = obj->AddComponent<AudioSource>();
//   bg->Clip = theme; bg->Loop = true; bg->Music = true;
//   bg->Play();                                    // restarts from the beginning
//   bg->Volume = 0;                                // applied to what is playing within the frame
//   bg->Stop();
//
// PlayOnAwake plays the clip each time the source is enabled; disabling or destroying the source
// stops everything it plays. Sound runs in unscaled time: slow motion does not slow it. Every
// play request is recorded by the AudioSystem (see audio_system.h) so tests can assert on it.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/scene/component.h"

namespace engine {

class AudioClip;

class AudioSource : public Component {
  BRANNOC_COMPONENT(AudioSource)

 public:
  ~AudioSource() override;

  std::shared_ptr<AudioClip> Clip;
  float Volume = 1;        // 0..1
  bool Loop = false;       // for Play; takes effect at the next Play
  bool PlayOnAwake = true;
  bool Mute = false;       // plays silently (still counts as playing)
  bool Music = false;      // stream the clip as the game's music (one music plays at a time)

  // Plays Clip from the start (stopping what Play started before; one-shots go on).
  void Play();
  // Stops the clip and every one-shot of this source.
  void Stop();
  void Pause();
  void UnPause();
  // Plays `clip` once at Volume × volume_scale, overlapping whatever this source plays.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume_scale = 1.0f);
  // True while the clip or a one-shot of this source sounds (a paused source is not playing).
  bool IsPlaying() const;
  // Seconds into the clip started by Play.
  float Time() const;
  // Sounds of this source that have not finished (the clip and one-shots, paused ones included).
  int VoiceCount() const;
  // The volume the clip started by Play sounds at now, the listener's included; 0 when silent.
  float SoundingVolume() const;

 private:
  friend class AudioSystem;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  float EffectiveVolume(float scale) const { return Mute ? 0.0f : Volume * scale; }
  // Called by the AudioSystem each frame: volume changes, finished voices.
  void Sync(AudioBackend& backend);

  VoiceId main_ = 0;
  struct OneShot {
    VoiceId Id = 0;
    float Scale = 0;
  };
  std::vector<OneShot> one_shots_;
  float applied_volume_ = -1;
  bool applied_mute_ = false;
  bool registered_ = false;
};

}  // namespace engine
