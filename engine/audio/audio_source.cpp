/*
 * Plays sounds for a scene object by holding the ids of voices that the back end runs. Play keeps
 * one id in main_, PlayOneShot adds ids to one_shots_, and the other calls pass those ids on to
 * the back end. New voices go through AudioSystem::Start, which also registers the source, and
 * from then on Sync runs each frame until no id is left. An id of 0 means no voice, and without an
 * AudioSystem the calls do nothing or report silence.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(AudioSource) {
  r.Field("Clip", &AudioSource::Clip);
  r.Field("Volume", &AudioSource::Volume);
  r.Field("Loop", &AudioSource::Loop);
  r.Field("PlayOnAwake", &AudioSource::PlayOnAwake);
  r.Field("Mute", &AudioSource::Mute);
  r.Field("Music", &AudioSource::Music);
  r.Method("Play", &AudioSource::Play);
  r.Method("Stop", &AudioSource::Stop);
  r.Method("Pause", &AudioSource::Pause);
  r.Method("UnPause", &AudioSource::UnPause);
}

// The AudioSystem holds plain pointers to registered sources, so a source must leave its list
// before the memory goes.
AudioSource::~AudioSource() {
  if (registered_)
    if (AudioSystem* audio = AudioSystem::Get()) audio->Unregister(this);
}

void AudioSource::OnEnable() {
  if (PlayOnAwake && Clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  // Stops the voices while their ids are still known; Unregister only takes the source off the
  // list.
  Stop();
  if (registered_)
    if (AudioSystem* audio = AudioSystem::Get()) audio->Unregister(this);
}

void AudioSource::Play() {
  AudioSystem* audio = AudioSystem::Get();
  if (!audio) return;
  if (!IsActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source", Name());
    return;
  }
  if (main_) audio->Backend().Stop(main_);
  // Cleared before the Clip test, so a source whose Clip was taken away does not keep the id of
  // the stopped voice.
  main_ = 0;
  if (!Clip) return;
  // Start returns 0 when the voice cannot start, which leaves main_ in its "nothing playing"
  // state.
  main_ = audio->Start(*this, VoiceRequest{Clip, EffectiveVolume(1), Loop, Music}, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume_scale) {
  AudioSystem* audio = AudioSystem::Get();
  if (!audio || !clip) return;
  if (!IsActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source", Name());
    return;
  }
  // Negative scales become silence; there is no upper limit here.
  volume_scale = std::max(0.0f, volume_scale);
  // One-shots are effects even on a music source: they must overlap, and music cannot.
  VoiceId id = audio->Start(*this, VoiceRequest{clip, EffectiveVolume(volume_scale), false, false}, true);
  // The scale is kept with the id so that Sync can work out the volume again when Volume or Mute
  // changes.
  if (id) one_shots_.push_back({id, volume_scale});
}

// The source stays registered; the next AudioSystem::OnUpdate finds it idle and drops it.
void AudioSource::Stop() {
  AudioSystem* audio = AudioSystem::Get();
  if (!audio) return;
  AudioBackend& backend = audio->Backend();
  if (main_) backend.Stop(main_);
  for (const OneShot& s : one_shots_) backend.Stop(s.Id);
  main_ = 0;
  one_shots_.clear();
}

// The ids are kept: a paused voice is not GONE, so Sync does not forget it and UnPause can reach
// it. One-shots started later are not paused.
void AudioSource::Pause() {
  AudioSystem* audio = AudioSystem::Get();
  if (!audio) return;
  if (main_) audio->Backend().SetPaused(main_, true);
  for (const OneShot& s : one_shots_) audio->Backend().SetPaused(s.Id, true);
}

void AudioSource::UnPause() {
  AudioSystem* audio = AudioSystem::Get();
  if (!audio) return;
  if (main_) audio->Backend().SetPaused(main_, false);
  for (const OneShot& s : one_shots_) audio->Backend().SetPaused(s.Id, false);
}

bool AudioSource::IsPlaying() const {
  AudioSystem* audio = AudioSystem::Get();
  if (!audio) return false;
  const AudioBackend& backend = audio->Backend();
  if (main_ && backend.State(main_) == VoiceState::PLAYING) return true;
  for (const OneShot& s : one_shots_)
    if (backend.State(s.Id) == VoiceState::PLAYING) return true;
  return false;
}

float AudioSource::Time() const {
  AudioSystem* audio = AudioSystem::Get();
  return audio && main_ ? audio->Backend().Position(main_) : 0.0f;
}

int AudioSource::VoiceCount() const {
  AudioSystem* audio = AudioSystem::Get();
  if (!audio) return 0;
  // Asks the back end rather than trusting the ids, since a voice may have finished after the last
  // Sync.
  int n = main_ && audio->Backend().State(main_) != VoiceState::GONE ? 1 : 0;
  for (const OneShot& s : one_shots_) n += audio->Backend().State(s.Id) != VoiceState::GONE ? 1 : 0;
  return n;
}

float AudioSource::SoundingVolume() const {
  AudioSystem* audio = AudioSystem::Get();
  return audio && main_ ? audio->Backend().Volume(main_) : 0.0f;
}

// Finished voices are forgotten first, so the volume calls below go only to voices that still
// exist.
void AudioSource::Sync(AudioBackend& backend) {
  if (main_ && backend.State(main_) == VoiceState::GONE) main_ = 0;
  std::erase_if(one_shots_, [&](const OneShot& s) { return backend.State(s.Id) == VoiceState::GONE; });
  // Volume and Mute are plain public fields, so changes are noticed by comparing them with the
  // values last applied. If Volume goes from 1 to 0.5, a one-shot with scale 0.5 is set to 0.25;
  // with Mute on, everything is set to 0.
  if (applied_volume_ != Volume || applied_mute_ != Mute) {
    applied_volume_ = Volume;
    applied_mute_ = Mute;
    if (main_) backend.SetVolume(main_, EffectiveVolume(1));
    for (const OneShot& s : one_shots_) backend.SetVolume(s.Id, EffectiveVolume(s.Scale));
  }
}

}  // namespace engine
