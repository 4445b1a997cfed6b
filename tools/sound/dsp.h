// The synthesiser's building blocks: a seeded noise source, band-limited oscillators, the
// envelope, a state-variable filter, an echo and a small reverb. Each works one sample at a time
// and holds no state but its own, so a sound is the same bytes on every run.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/sound/recipe.h"

namespace Brannoc::Tools {

inline constexpr double kPi = 3.14159265358979323846;

// SplitMix64: mixes a seed (and the indices that name a voice) into a well-spread state.
inline uint64_t MixSeed(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// White noise in -1..1 from xorshift64*.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(MixSeed(seed) | 1) {}
  double Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const uint64_t x = state_ * 0x2545F4914F6CDD1Dull;
    return double(x >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }

 private:
  uint64_t state_;
};

// Rounds the corners of a jump in a saw or square wave over one sample either side of it (PolyBLEP),
// which keeps most of the aliasing of the naive waves out of the audible band.
inline double PolyBlep(double phase, double step) {
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

class Oscillator {
 public:
  Oscillator(Wave wave, double duty, uint64_t seed) : wave_(wave), duty_(duty), noise_(seed) {}

  // The next sample at `hz`; the phase starts at 0 (a sine starts at silence).
  double Next(double hz) {
    const double step = std::min(hz / kSampleRate, 0.5);
    double out = 0.0;
    switch (wave_) {
      case Wave::SINE: out = std::sin(2.0 * kPi * phase_); break;
      case Wave::SAW: out = 2.0 * phase_ - 1.0 - PolyBlep(phase_, step); break;
      case Wave::SQUARE: {
        out = phase_ < duty_ ? 1.0 : -1.0;
        out += PolyBlep(phase_, step);
        double falling = phase_ + 1.0 - duty_;
        falling -= std::floor(falling);
        out -= PolyBlep(falling, step);
        break;
      }
      case Wave::TRIANGLE: out = 1.0 - 4.0 * std::abs(phase_ - 0.5); break;
      case Wave::NOISE: out = noise_.Next(); break;
    }
    phase_ += step;
    phase_ -= std::floor(phase_);
    return out;
  }

 private:
  Wave wave_;
  double duty_;
  Noise noise_;
  double phase_ = 0.0;
};

// 1 at x = 0 falling to exactly 0 at x = 1, quickly at first as a struck or released sound does.
inline double ExpFall(double x) {
  constexpr double k = 5.0;
  static const double floor = std::exp(-k);
  if (x >= 1.0) return 0.0;
  return (std::exp(-k * x) - floor) / (1.0 - floor);
}

// The envelope's level `t` seconds after the start of a note whose gate closes at `gate`.
inline double EnvelopeLevel(const Envelope& e, double t, double gate) {
  auto held = [&e](double s) {
    if (s < e.Attack) return s / e.Attack;
    if (s < e.Attack + e.Decay) return e.Sustain + (1.0 - e.Sustain) * ExpFall((s - e.Attack) / e.Decay);
    return e.Sustain;
  };
  if (t < gate) return held(t);
  if (e.Release <= 0.0) return 0.0;
  return held(gate) * ExpFall((t - gate) / e.Release);
}

// Topology-preserving state-variable filter: stable while its cutoff sweeps at audio rate.
class StateVariableFilter {
 public:
  StateVariableFilter(FilterType type, double q) : type_(type), k_(1.0 / q) {}

  double Process(double in, double cutoff) {
    if (type_ == FilterType::NONE) return in;
    if (cutoff != cutoff_) {
      cutoff_ = cutoff;
      const double g = std::tan(kPi * std::min(cutoff, 0.45 * kSampleRate) / kSampleRate);
      a1_ = 1.0 / (1.0 + g * (g + k_));
      a2_ = g * a1_;
      a3_ = g * a2_;
    }
    const double v3 = in - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    switch (type_) {
      case FilterType::LOW_PASS: return v2;
      case FilterType::HIGH_PASS: return in - k_ * v1 - v2;
      case FilterType::BAND_PASS: return k_ * v1;  // unity gain at the centre, whatever the Q
      case FilterType::NONE: break;
    }
    return in;
  }

 private:
  FilterType type_;
  double k_;
  double cutoff_ = -1.0;
  double a1_ = 0, a2_ = 0, a3_ = 0;
  double ic1_ = 0, ic2_ = 0;
};

// A feedback delay: each repeat `feedback` times the one before.
class EchoLine {
 public:
  EchoLine(double seconds, double feedback) : line_(std::size_t(std::max(1L, std::lround(seconds * kSampleRate))), 0.0), feedback_(feedback) {}
  // The echoes only (no dry signal).
  double Process(double in) {
    const double out = line_[at_];
    line_[at_] = in + out * feedback_;
    at_ = (at_ + 1) % line_.size();
    return out;
  }

 private:
  std::vector<double> line_;
  double feedback_;
  std::size_t at_ = 0;
};

// A small room: eight damped comb filters in parallel, then four all-pass diffusers (the classic
// Schroeder-Moorer layout). `spread` offsets the delays for a second, decorrelated channel.
class RoomReverb {
 public:
  RoomReverb(const Reverb& settings, int spread) {
    static constexpr std::array<int, 8> kCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> kAllPasses = {556, 441, 341, 225};
    feedback_ = 0.7 + 0.28 * settings.Room;
    damp_ = 0.4 * settings.Damp;
    for (std::size_t i = 0; i < kCombs.size(); ++i) combs_[i].Line.assign(std::size_t(kCombs[i] + spread), 0.0);
    for (std::size_t i = 0; i < kAllPasses.size(); ++i) all_passes_[i].Line.assign(std::size_t(kAllPasses[i] + spread), 0.0);
  }

  // The reverberation only (no dry signal).
  double Process(double in) {
    const double input = in * 0.015;
    double out = 0.0;
    for (Comb& c : combs_) {
      const double y = c.Line[c.At];
      c.Store = y * (1.0 - damp_) + c.Store * damp_;
      c.Line[c.At] = input + c.Store * feedback_;
      c.At = (c.At + 1) % c.Line.size();
      out += y;
    }
    for (AllPass& a : all_passes_) {
      const double buffered = a.Line[a.At];
      a.Line[a.At] = out + buffered * 0.5;
      a.At = (a.At + 1) % a.Line.size();
      out = buffered - out;
    }
    return out * 3.0;
  }

 private:
  struct Comb {
    std::vector<double> Line;
    std::size_t At = 0;
    double Store = 0.0;
  };
  struct AllPass {
    std::vector<double> Line;
    std::size_t At = 0;
  };
  std::array<Comb, 8> combs_;
  std::array<AllPass, 4> all_passes_;
  double feedback_ = 0.84;
  double damp_ = 0.2;
};

}  // namespace Brannoc::Tools
