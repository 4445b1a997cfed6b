// The silent back end. It keeps every voice's clock so that a source reads as playing for as long
// as its clip would sound, and a looping one until it is stopped.
#include <cmath>
#include <unordered_map>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/time/time.h"

namespace engine {

namespace {

// Nothing advances on its own here: a voice goes when Stop is called, when Update finds its clip's
// time is up, or when new music replaces it. Its id then reads as GONE, with volume and position
// 0.
class NullAudioBackend : public AudioBackend {
 public:
  const char* Name() const override { return "null"; }

  VoiceId Start(const VoiceRequest& request) override {
    if (!request.Clip) return 0;
    // There is one music voice at a time, so new music drops the old one first, while effects play
    // on.
    if (request.Music)
      for (auto it = voices_.begin(); it != voices_.end();)
        it = it->second.Music ? voices_.erase(it) : std::next(it);
    // Counting from 1 keeps 0 free as the answer to a request without a clip.
    VoiceId id = ++next_id_;
    voices_[id] = Voice{request.Clip->Length(), 0, request.Volume, request.Loop, false, request.Music, Time::FrameCount()};
    return id;
  }

  void Stop(VoiceId voice) override { voices_.erase(voice); }

  void SetPaused(VoiceId voice, bool paused) override {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.Paused = paused;
  }

  void SetVolume(VoiceId voice, float volume) override {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.Volume = volume;
  }

  float Volume(VoiceId voice) const override {
    auto it = voices_.find(voice);
    // The listener's volume is multiplied in on reading, so a change also reaches voices already
    // playing: 0.5 under a listener at 0.5 reads 0.25.
    return it == voices_.end() ? 0.0f : it->second.Volume * listener_;
  }

  VoiceState State(VoiceId voice) const override {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return VoiceState::GONE;
    return it->second.Paused || all_paused_ ? VoiceState::PAUSED : VoiceState::PLAYING;
  }

  float Position(VoiceId voice) const override {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : float(it->second.Position);
  }

  void SetListenerVolume(float volume) override { listener_ = volume; }
  void PauseAll(bool paused) override { all_paused_ = paused; }

  void Update(float unscaled_dt) override {
    if (all_paused_) return;
    uint64_t frame = Time::FrameCount();
    for (auto it = voices_.begin(); it != voices_.end();) {
      Voice& v = it->second;
      // A voice started during this frame has not sounded yet: its time starts with the next frame.
      if (!v.Paused && v.StartedFrame != frame) {
        v.Position += unscaled_dt;
        // A clip without length ends on its first counted step even when looping, which also keeps
        // a zero divisor out of the fmod below.
        if (v.Length <= 0) {
          it = voices_.erase(it);
          continue;
        }
        // The margin absorbs rounding: a hundred steps of 0.01f add up to about 0.99999998, which
        // still ends a one-second clip on the hundredth step.
        if (v.Position >= v.Length - 1e-6) {
          if (!v.Loop) {
            it = voices_.erase(it);
            continue;
          }
          // Keeps the overshoot so that a loop does not drift: at 0.75 in a one-second clip, a
          // step of 0.5 leads to 0.25, not 0.
          v.Position = std::fmod(v.Position, double(v.Length));
        }
      }
      ++it;
    }
  }

 private:
  struct Voice {
    float Length;
    double Position;
    float Volume;
    bool Loop;
    bool Paused;
    bool Music;
    uint64_t StartedFrame;
  };
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId next_id_ = 0;
  float listener_ = 1;
  bool all_paused_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeNullAudioBackend() { return std::make_unique<NullAudioBackend>(); }

}  // namespace engine
