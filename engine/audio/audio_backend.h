// The sound back ends behind AudioSource: SDL_mixer when a device opens, and a silent one that
// keeps time (headless runs, or no device). Sources speak to the back end through the AudioSystem;
// game code never sees this interface.
//
// A back end plays "voices": one sound started by a source (its clip, a one-shot, or the music).
// Voice ids are never reused, so a finished voice's id cannot stop somebody else's sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioClip;

using VoiceId = uint64_t;

struct VoiceRequest {
  std::shared_ptr<const AudioClip> Clip{};
  float Volume = 1;    // 0..1, before the listener's volume
  bool Loop = false;
  bool Music = false;  // streamed; a new music voice replaces the one playing
};

enum class VoiceState { GONE, PLAYING, PAUSED };

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  // Starts a voice; 0 when it cannot start (the reason is logged).
  virtual VoiceId Start(const VoiceRequest& request) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetPaused(VoiceId voice, bool paused) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual VoiceState State(VoiceId voice) const = 0;
  // The volume the voice sounds at now, the listener's included (0 when gone).
  virtual float Volume(VoiceId voice) const = 0;
  // Seconds played since the voice started (within the current loop).
  virtual float Position(VoiceId voice) const = 0;
  // The listener's volume multiplies every voice; 0 is silence.
  virtual void SetListenerVolume(float volume) = 0;
  // The application went to the background (true) or came back.
  virtual void PauseAll(bool paused) = 0;
  // Once per frame with the unscaled frame time: forgets voices that have finished.
  virtual void Update(float unscaled_dt) = 0;
};

// The silent back end: voices last as long as their clips in unscaled time.
[[nodiscard]] std::unique_ptr<AudioBackend> MakeNullAudioBackend();
// SDL_mixer on the default device (SDL_AUDIODRIVER picks another); null with `error` set when no
// device opens.
[[nodiscard]] std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string& error);

}  // namespace engine
