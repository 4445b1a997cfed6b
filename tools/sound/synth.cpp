#include "tools/sound/synth.h"

#include <algorithm>
#include <cmath>

#include "tools/sound/dsp.h"

namespace Brannoc::Tools {

namespace {

int64_t ToFrames(double seconds) { return int64_t(std::llround(seconds * kSampleRate)); }

// Adds one voice into `out` from frame `start`: the gate stays open `gate` seconds, then the
// release runs out. Pitch (scaled by `pitch_scale` for a voice tuned by ratio) and cutoff follow
// their curves from the voice's start. Frames past the end of `out` are dropped.
void AddVoice(const Voice& v, double pitch_scale, double gate, double level, uint64_t seed, int64_t start, std::vector<double>& out) {
  Oscillator osc(v.Shape, v.Duty, seed);
  StateVariableFilter filter(v.Filt.Type, v.Filt.Resonance);
  const double drive = v.Drive > 0 ? v.Drive : 0.0;
  const double drive_norm = drive > 0 ? 1.0 / std::tanh(drive) : 1.0;
  const bool constant_pitch = v.Pitch.Points.size() == 1;
  const bool constant_cutoff = v.Filt.Cutoff.Points.size() == 1;
  const double fixed_hz = v.Pitch.At(0) * pitch_scale;
  const double fixed_cutoff = v.Filt.Cutoff.At(0);
  const int64_t length = ToFrames(gate + v.Env.Release);
  const int64_t end = std::min<int64_t>(start + length, int64_t(out.size()));
  for (int64_t i = std::max<int64_t>(start, 0); i < end; ++i) {
    const double t = double(i - start) / kSampleRate;
    const double hz = constant_pitch ? fixed_hz : v.Pitch.At(t) * pitch_scale;
    double x = osc.Next(hz);
    x = filter.Process(x, constant_cutoff ? fixed_cutoff : v.Filt.Cutoff.At(t));
    x *= EnvelopeLevel(v.Env, t, gate);
    if (drive > 0) x = std::tanh(drive * x) * drive_norm;
    out[std::size_t(i)] += x * v.Gain * level;
  }
}

void ScaleToPeak(std::vector<double>& samples, double peak) {
  double largest = 0.0;
  for (double s : samples) largest = std::max(largest, std::abs(s));
  if (largest <= 0.0) return;
  const double scale = peak / largest;
  for (double& s : samples) s *= scale;
}

}  // namespace

Audio Render(const Recipe& recipe) { return recipe.Effect ? RenderEffect(*recipe.Effect) : RenderMusic(*recipe.Music); }

Audio RenderEffect(const EffectRecipe& effect) {
  const int64_t frames = ToFrames(effect.Duration);
  std::vector<double> dry(std::size_t(frames), 0.0);
  for (std::size_t i = 0; i < effect.Layers.size(); ++i) {
    const EffectLayer& layer = effect.Layers[i];
    const double gate = std::max(0.0, layer.Duration - layer.Sound.Env.Release);
    AddVoice(layer.Sound, 1.0, gate, 1.0, MixSeed(effect.Seed) ^ MixSeed(i + 1), ToFrames(layer.Start), dry);
  }
  std::vector<double> mixed = dry;
  if (effect.EchoFx) {
    EchoLine echo(effect.EchoFx->Delay, effect.EchoFx->Feedback);
    for (std::size_t i = 0; i < dry.size(); ++i) mixed[i] += effect.EchoFx->Mix * echo.Process(dry[i]);
  }
  if (effect.ReverbFx) {
    RoomReverb room(*effect.ReverbFx, 0);
    const std::vector<double> in = mixed;
    for (std::size_t i = 0; i < in.size(); ++i) mixed[i] += effect.ReverbFx->Mix * room.Process(in[i]);
  }
  // The clip ends where the recipe says; the last 3 ms fade out so that a tail cut short does not click.
  const int64_t fade = std::min<int64_t>(frames, ToFrames(0.003));
  for (int64_t i = 0; i < fade; ++i) mixed[std::size_t(frames - 1 - i)] *= double(i) / double(fade);
  ScaleToPeak(mixed, effect.Peak);
  return Audio{1, kSampleRate, std::move(mixed)};
}

Audio RenderMusic(const MusicRecipe& music) {
  const int64_t loop = music.LoopFrames();
  const double seconds_per_beat = 60.0 / music.Tempo;
  double longest_release = 0.0;
  for (const Instrument& inst : music.Instruments)
    for (const Voice& v : inst.Voices) longest_release = std::max(longest_release, v.Env.Release);
  double longest_note = 0.0;
  for (const Track& t : music.Tracks)
    for (const Note& n : t.Notes) longest_note = std::max(longest_note, n.Beats * seconds_per_beat);
  // Room for everything the loop's last notes, echoes and reverb put after its end: that tail is
  // folded onto the start below, so the loop's end runs on into its start as when it repeats.
  const double echo_tail = music.EchoFx.Feedback > 0 ? music.EchoFx.Delay * std::ceil(std::log(1e-4) / std::log(music.EchoFx.Feedback)) : music.EchoFx.Delay;
  const int64_t frames = loop + ToFrames(longest_note + longest_release + std::min(echo_tail, 30.0) + 6.0);

  std::vector<double> left(std::size_t(frames), 0.0), right(left), reverb_send(left), echo_send(left);
  std::vector<double> part(std::size_t(frames), 0.0);
  for (std::size_t ti = 0; ti < music.Tracks.size(); ++ti) {
    const Track& track = music.Tracks[ti];
    const Instrument& inst = music.Instruments[track.InstrumentIndex];
    std::fill(part.begin(), part.end(), 0.0);
    for (std::size_t ni = 0; ni < track.Notes.size(); ++ni) {
      const Note& note = track.Notes[ni];
      const int64_t start = ToFrames(note.Beat * seconds_per_beat);
      const double gate = note.Beats * seconds_per_beat * inst.Gate;
      for (std::size_t vi = 0; vi < inst.Voices.size(); ++vi) {
        const Voice& v = inst.Voices[vi];
        const uint64_t seed = MixSeed(music.Seed) ^ MixSeed((ti + 1) * 1000003u + ni * 131u + vi);
        AddVoice(v, v.PitchIsRatio ? note.Frequency : 1.0, gate, note.Velocity * inst.Gain, seed, start, part);
      }
    }
    // Constant-power pan.
    const double angle = (inst.Pan + 1.0) * kPi / 4.0;
    const double gl = std::cos(angle) * std::sqrt(2.0), gr = std::sin(angle) * std::sqrt(2.0);
    for (std::size_t i = 0; i < part.size(); ++i) {
      left[i] += part[i] * gl;
      right[i] += part[i] * gr;
      reverb_send[i] += part[i] * inst.ReverbSend;
      echo_send[i] += part[i] * inst.EchoSend;
    }
  }
  EchoLine echo_left(music.EchoFx.Delay, music.EchoFx.Feedback);
  EchoLine echo_right(music.EchoFx.Delay * 1.5, music.EchoFx.Feedback);
  RoomReverb room_left(music.ReverbFx, 0), room_right(music.ReverbFx, 23);
  for (std::size_t i = 0; i < left.size(); ++i) {
    const double el = music.EchoFx.Mix * echo_left.Process(echo_send[i]);
    const double er = music.EchoFx.Mix * echo_right.Process(echo_send[i]);
    const double in = reverb_send[i] + 0.5 * (el + er);
    left[i] += el + music.ReverbFx.Mix * room_left.Process(in);
    right[i] += er + music.ReverbFx.Mix * room_right.Process(in);
  }
  // Fold: what sounds after the loop's end is what the next time round hears at its start.
  Audio audio{2, kSampleRate, std::vector<double>(std::size_t(loop) * 2, 0.0)};
  for (int64_t i = 0; i < frames; ++i) {
    const std::size_t at = std::size_t(i % loop) * 2;
    audio.Samples[at] += left[std::size_t(i)];
    audio.Samples[at + 1] += right[std::size_t(i)];
  }
  ScaleToPeak(audio.Samples, music.Peak);
  return audio;
}

}  // namespace Brannoc::Tools
