// The SDL_mixer back end: effects on mixer channels, music on SDL_mixer's one music stream.
//
// Channels are picked here rather than by SDL_mixer so a channel's volume is set before its sound
// starts; when every channel is busy (many overlapping one-shots) the channel count doubles, up to
// kMaxChannels. Decoded chunks are cached per clip and freed once the clip is gone. A clip the mixer
// cannot decode (its file damaged past what AudioClip reads when it is made) is logged the first
// time and then stays silent, so a damaged sound played every dash logs one line, not hundreds.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kFirstChannels = 16;
constexpr int kMaxChannels = 256;

int MixerVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

class SdlAudioBackend : public AudioBackend {
 public:
  static std::unique_ptr<AudioBackend> Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);  // WAV needs no decoder library; a missing OGG one shows when a clip loads
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      error = Mix_GetError();
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    auto backend = std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend());
    backend->owners_.assign(size_t(Mix_AllocateChannels(kFirstChannels)), 0);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info("Audio: SDL_mixer on '" + std::string(driver ? driver : "?") + "', " + std::to_string(frequency) +
              " Hz, " + std::to_string(channels) + " channels");
    return backend;
  }

  ~SdlAudioBackend() override {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_.Data) Mix_FreeMusic(music_.Data);
    for (auto& [clip, entry] : chunks_) Mix_FreeChunk(entry.Data);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  const char* Name() const override { return "SDL_mixer"; }

  VoiceId Start(const VoiceRequest& request) override {
    if (!request.Clip) return 0;
    return request.Music ? StartMusic(request) : StartChannel(request);
  }

  void Stop(VoiceId voice) override {
    if (voice != 0 && voice == music_.Id) {
      Mix_HaltMusic();
      ReleaseMusic();
      return;
    }
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (Owns(it->second.Channel, voice)) {
      Mix_HaltChannel(it->second.Channel);
      owners_[size_t(it->second.Channel)] = 0;
    }
    voices_.erase(it);
  }

  void SetPaused(VoiceId voice, bool paused) override {
    if (voice != 0 && voice == music_.Id) {
      music_.Paused = paused;
      if (!all_paused_) paused ? Mix_PauseMusic() : Mix_ResumeMusic();
      return;
    }
    auto it = voices_.find(voice);
    if (it == voices_.end() || !Owns(it->second.Channel, voice)) return;
    it->second.Paused = paused;
    if (!all_paused_) paused ? Mix_Pause(it->second.Channel) : Mix_Resume(it->second.Channel);
  }

  void SetVolume(VoiceId voice, float volume) override {
    if (voice != 0 && voice == music_.Id) {
      music_.Volume = volume;
      Mix_VolumeMusic(MixerVolume(volume * listener_));
      return;
    }
    auto it = voices_.find(voice);
    if (it == voices_.end() || !Owns(it->second.Channel, voice)) return;
    it->second.Volume = volume;
    Mix_Volume(it->second.Channel, MixerVolume(volume * listener_));
  }

  VoiceState State(VoiceId voice) const override {
    if (voice != 0 && voice == music_.Id) {
      if (!Mix_PlayingMusic()) return VoiceState::GONE;
      return music_.Paused || all_paused_ ? VoiceState::PAUSED : VoiceState::PLAYING;
    }
    auto it = voices_.find(voice);
    if (it == voices_.end() || !Owns(it->second.Channel, voice) || !Mix_Playing(it->second.Channel))
      return VoiceState::GONE;
    return it->second.Paused || all_paused_ ? VoiceState::PAUSED : VoiceState::PLAYING;
  }

  float Volume(VoiceId voice) const override {
    if (State(voice) == VoiceState::GONE) return 0.0f;
    if (voice == music_.Id) return float(Mix_VolumeMusic(-1)) / MIX_MAX_VOLUME;
    return float(Mix_Volume(voices_.at(voice).Channel, -1)) / MIX_MAX_VOLUME;
  }

  float Position(VoiceId voice) const override {
    if (voice != 0 && voice == music_.Id) {
      double p = Mix_GetMusicPosition(music_.Data);
      return p < 0 ? 0.0f : float(p);
    }
    auto it = voices_.find(voice);
    if (it == voices_.end()) return 0.0f;
    float length = it->second.Clip->Length();
    double p = it->second.Position;
    return float(it->second.Loop && length > 0 ? std::fmod(p, double(length)) : std::min(p, double(length)));
  }

  void SetListenerVolume(float volume) override {
    listener_ = volume;
    for (auto& [id, v] : voices_)
      if (Owns(v.Channel, id)) Mix_Volume(v.Channel, MixerVolume(v.Volume * listener_));
    if (music_.Data) Mix_VolumeMusic(MixerVolume(music_.Volume * listener_));
  }

  void PauseAll(bool paused) override {
    if (paused == all_paused_) return;
    all_paused_ = paused;
    // Coming back resumes only what was not paused on its own.
    for (auto& [id, v] : voices_) {
      if (!Owns(v.Channel, id) || v.Paused) continue;
      paused ? Mix_Pause(v.Channel) : Mix_Resume(v.Channel);
    }
    if (music_.Data && !music_.Paused) paused ? Mix_PauseMusic() : Mix_ResumeMusic();
  }

  void Update(float unscaled_dt) override {
    for (auto it = voices_.begin(); it != voices_.end();) {
      Voice& v = it->second;
      if (!Owns(v.Channel, it->first) || !Mix_Playing(v.Channel)) {
        if (Owns(v.Channel, it->first)) owners_[size_t(v.Channel)] = 0;
        it = voices_.erase(it);
        continue;
      }
      if (!v.Paused && !all_paused_) v.Position += unscaled_dt;
      ++it;
    }
    if (music_.Data && !Mix_PlayingMusic()) ReleaseMusic();
    std::erase_if(failed_, [](const auto& entry) { return entry.second.expired(); });
    // Chunks of clips nobody holds any more (no voice holds them either).
    for (auto it = chunks_.begin(); it != chunks_.end();) {
      if (it->second.Clip.expired()) {
        Mix_FreeChunk(it->second.Data);
        it = chunks_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  struct Voice {
    int Channel;
    float Volume;
    bool Loop;
    bool Paused = false;
    double Position = 0;
    std::shared_ptr<const AudioClip> Clip;  // keeps the chunk while it sounds
  };
  struct Chunk {
    std::weak_ptr<const AudioClip> Clip;
    Mix_Chunk* Data;
  };
  struct Music {
    VoiceId Id = 0;
    Mix_Music* Data = nullptr;
    float Volume = 1;
    bool Paused = false;
    std::shared_ptr<const AudioClip> Clip;  // the stream reads its bytes while it plays
  };

  SdlAudioBackend() = default;

  bool Owns(int channel, VoiceId voice) const {
    return channel >= 0 && size_t(channel) < owners_.size() && owners_[size_t(channel)] == voice;
  }

  // True once for a clip that failed before (until that clip is gone); logs the first failure.
  bool FailedBefore(const std::shared_ptr<const AudioClip>& clip) {
    auto it = failed_.find(clip.get());
    if (it == failed_.end()) return false;
    if (!it->second.expired()) return true;
    failed_.erase(it);  // the address belongs to a new clip now
    return false;
  }
  void Failed(const std::shared_ptr<const AudioClip>& clip, const std::string& what) {
    Log::Error("Audio clip '" + clip->Name() + "' cannot be played" + what + ": " + Mix_GetError() + "; it stays silent");
    failed_[clip.get()] = clip;
  }

  Mix_Chunk* ChunkFor(const std::shared_ptr<const AudioClip>& clip) {
    if (FailedBefore(clip)) return nullptr;
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) {
      if (!it->second.Clip.expired()) return it->second.Data;
      // The address belongs to a new clip now.
      Mix_FreeChunk(it->second.Data);
      chunks_.erase(it);
    }
    const auto& bytes = clip->Bytes();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!chunk) {
      Failed(clip, "");
      return nullptr;
    }
    chunks_[clip.get()] = Chunk{clip, chunk};
    return chunk;
  }

  int FreeChannel() {
    for (size_t c = 0; c < owners_.size(); ++c)
      if (!Mix_Playing(int(c))) return int(c);
    if (owners_.size() >= size_t(kMaxChannels)) return -1;
    size_t first_new = owners_.size();
    owners_.resize(size_t(Mix_AllocateChannels(int(owners_.size() * 2))), 0);
    return first_new < owners_.size() ? int(first_new) : -1;
  }

  VoiceId StartChannel(const VoiceRequest& request) {
    Mix_Chunk* chunk = ChunkFor(request.Clip);
    if (!chunk) return 0;
    int channel = FreeChannel();
    if (channel < 0) {
      if (!warned_full_) Log::Warning("Audio: all " + std::to_string(owners_.size()) + " channels are busy; a sound is dropped");
      warned_full_ = true;
      return 0;
    }
    Mix_Volume(channel, MixerVolume(request.Volume * listener_));
    if (Mix_PlayChannel(channel, chunk, request.Loop ? -1 : 0) < 0) {
      Failed(request.Clip, "");
      return 0;
    }
    if (all_paused_) Mix_Pause(channel);
    VoiceId id = ++next_id_;
    owners_[size_t(channel)] = id;
    voices_[id] = Voice{channel, request.Volume, request.Loop, false, 0, request.Clip};
    return id;
  }

  VoiceId StartMusic(const VoiceRequest& request) {
    Mix_HaltMusic();
    ReleaseMusic();
    if (FailedBefore(request.Clip)) return 0;
    const auto& bytes = request.Clip->Bytes();
    Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!music) {
      Failed(request.Clip, " as music");
      return 0;
    }
    Mix_VolumeMusic(MixerVolume(request.Volume * listener_));
    if (Mix_PlayMusic(music, request.Loop ? -1 : 0) != 0) {
      Failed(request.Clip, " as music");
      Mix_FreeMusic(music);
      return 0;
    }
    if (all_paused_) Mix_PauseMusic();
    music_ = Music{++next_id_, music, request.Volume, false, request.Clip};
    return music_.Id;
  }

  void ReleaseMusic() {
    if (music_.Data) Mix_FreeMusic(music_.Data);
    music_ = Music{};
  }

  std::unordered_map<VoiceId, Voice> voices_;
  std::vector<VoiceId> owners_;  // the voice on each channel, 0 when none
  std::unordered_map<const AudioClip*, Chunk> chunks_;
  std::unordered_map<const AudioClip*, std::weak_ptr<const AudioClip>> failed_;  // logged, silent from then on
  Music music_;
  VoiceId next_id_ = 0;
  float listener_ = 1;
  bool all_paused_ = false;
  bool warned_full_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string& error) { return SdlAudioBackend::Open(error); }

}  // namespace engine
