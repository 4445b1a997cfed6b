#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace engine {

namespace {
// A long run keeps the most recent requests; tests read far fewer.
constexpr size_t kMaxRecords = 100000;
}  // namespace

// Null when there is no host, so callers have to test the result.
AudioSystem* AudioSystem::Get() { return Host::Exists() ? Host::Current().GetSystem<AudioSystem>() : nullptr; }

void AudioSystem::OnStart() {
  backend_ = MakeNullAudioBackend();
  device_pending_ = !Host::Current().Config().Headless;
  ApplyListener();
}

void AudioSystem::OpenDevice() {
  if (!device_pending_) return;
  device_pending_ = false;
  std::string error;
  std::unique_ptr<AudioBackend> device = MakeSdlAudioBackend(error);
  if (!device) {
    Log::Warning("Audio: no sound device (" + error + "); the game runs silent");
    return;
  }
  // Nothing has sounded yet (the first request opens the device before it starts), so the
  // silent back end has no voice to hand over.
  UseBackend(std::move(device));
}

void AudioSystem::OnEndOfFrame() { OpenDevice(); }

void AudioSystem::UseBackend(std::unique_ptr<AudioBackend> backend) {
  device_pending_ = false;
  for (AudioSource* s : sources_) {
    s->main_ = 0;
    s->one_shots_.clear();
    s->registered_ = false;
  }
  sources_.clear();
  backend_ = std::move(backend);
  ApplyListener();
}

void AudioSystem::OnShutdown() {
  // Scenes are gone by now; closing the device here keeps it from outliving SDL.
  UseBackend(MakeNullAudioBackend());
}

VoiceId AudioSystem::Start(AudioSource& source, const VoiceRequest& request, bool one_shot) {
  if (played_.size() >= kMaxRecords) played_.erase(played_.begin(), played_.begin() + kMaxRecords / 2);
  played_.push_back(PlayRecord{request.Clip->Name(), source.GetObject().Name(), request.Volume, one_shot,
                               request.Loop, request.Music, Time::FrameCount()});
  OpenDevice();
  VoiceId id = backend_->Start(request);
  if (id) Register(&source);
  return id;
}

// Counts requests, not sounds heard, and only those still among the kept records.
int AudioSystem::CountPlayed(std::string_view clip) const {
  return int(std::count_if(played_.begin(), played_.end(), [&](const PlayRecord& r) { return r.Clip == clip; }));
}

void AudioSystem::Register(AudioSource* source) {
  if (source->registered_) return;
  source->registered_ = true;
  // The voice was just started with these values, so the first Sync sees no change and sends no
  // volume calls.
  source->applied_volume_ = source->Volume;
  source->applied_mute_ = source->Mute;
  sources_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
  source->registered_ = false;
  std::erase(sources_, source);
}

void AudioSystem::OnUpdate(float) {
  // Must come before the Sync loop: voices that ended in this frame are then already GONE, and
  // their sources can be dropped in the same pass.
  backend_->Update(Time::UnscaledDeltaTime());
  for (AudioSource* s : sources_) s->Sync(*backend_);
  // Sources with nothing left to play are looked at again when they next play.
  std::erase_if(sources_, [](AudioSource* s) {
    // Clearing the flag together with the removal lets Register add the source again at its next
    // sound.
    bool idle = s->main_ == 0 && s->one_shots_.empty();
    if (idle) s->registered_ = false;
    return idle;
  });
}

void AudioSystem::OnApplicationPause(bool paused) { backend_->PauseAll(paused); }

void AudioSystem::SetListenerVolume(float volume) {
  // Values outside 0 to 1 are cut off: 1.5 becomes 1.
  listener_volume_ = std::clamp(volume, 0.0f, 1.0f);
  ApplyListener();
}

// The mute is kept apart from the volume, so unmuting restores it: a volume of 0.6 sounds at 0
// while muted and at 0.6 again afterwards.
void AudioSystem::SetListenerMuted(bool muted) {
  listener_muted_ = muted;
  ApplyListener();
}

void AudioSystem::ApplyListener() {
  // There is no back end before OnStart; a volume set that early is stored, and OnStart applies
  // it.
  if (backend_) backend_->SetListenerVolume(listener_muted_ ? 0.0f : listener_volume_);
}

// After components and animation, before rendering.
BRANNOC_REGISTER_SYSTEM(AudioSystem, 800);

float AudioListener::Volume() {
  AudioSystem* a = AudioSystem::Get();
  // Without a system, the listener reads as full volume and, in Muted, as not muted; the setters
  // then have no effect.
  return a ? a->ListenerVolume() : 1.0f;
}
void AudioListener::SetVolume(float volume) {
  if (AudioSystem* a = AudioSystem::Get()) a->SetListenerVolume(volume);
}
bool AudioListener::Muted() {
  AudioSystem* a = AudioSystem::Get();
  return a && a->ListenerMuted();
}
void AudioListener::SetMuted(bool muted) {
  if (AudioSystem* a = AudioSystem::Get()) a->SetListenerMuted(muted);
}

}  // namespace engine
