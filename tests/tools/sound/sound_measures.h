// Measures taken on rendered sound, written apart from the synthesiser so that the tests check
// it against arithmetic of their own: a WAV reader, band energy from an FFT, the spectral
// centroid, loudness in a window and the pitch with the most energy.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Brannoc::Tools::Testing {

struct Pcm {
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;
  int Format = 0;
  std::vector<std::vector<double>> Channel;  // per channel, -1..1
  std::vector<std::vector<int>> Raw;         // per channel, the 16-bit values

  std::size_t Frames() const { return Channel.empty() ? 0 : Channel[0].size(); }
  double Seconds() const { return Rate ? double(Frames()) / Rate : 0.0; }
};

inline uint32_t Le(const std::vector<uint8_t>& b, std::size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + std::size_t(i)];
  return v;
}

// A canonical 44-byte-header PCM WAV as our writer makes it; fails the test for anything else.
inline Pcm ReadCanonicalWav(const std::vector<uint8_t>& b) {
  Pcm pcm;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
      std::memcmp(b.data() + 36, "data", 4) != 0) {
    ADD_FAILURE() << "not a canonical WAV file";
    return pcm;
  }
  pcm.Format = int(Le(b, 20, 2));
  pcm.Channels = int(Le(b, 22, 2));
  pcm.Rate = int(Le(b, 24, 4));
  pcm.Bits = int(Le(b, 34, 2));
  const std::size_t data = Le(b, 40, 4);
  EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(data, b.size() - 44);
  if (pcm.Channels <= 0 || pcm.Bits != 16) return pcm;
  pcm.Channel.resize(std::size_t(pcm.Channels));
  pcm.Raw.resize(std::size_t(pcm.Channels));
  for (std::size_t i = 0; i + 1 < data && 44 + i + 1 < b.size(); i += 2) {
    const int v = int16_t(uint16_t(Le(b, 44 + i, 2)));
    const std::size_t ch = (i / 2) % std::size_t(pcm.Channels);
    pcm.Raw[ch].push_back(v);
    pcm.Channel[ch].push_back(v / 32768.0);
  }
  return pcm;
}

inline std::vector<uint8_t> ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The power spectrum of x (zero-padded to a power of two), by a textbook radix-2 FFT.
inline std::vector<double> PowerSpectrum(const std::vector<double>& x, std::size_t& size) {
  size = 1;
  while (size < x.size()) size <<= 1;
  std::vector<std::complex<double>> a(size);
  for (std::size_t i = 0; i < x.size(); ++i) a[i] = x[i];
  for (std::size_t i = 1, j = 0; i < size; ++i) {
    std::size_t bit = size >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= size; len <<= 1) {
    const double angle = -2.0 * M_PI / double(len);
    const std::complex<double> w(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < size; i += len) {
      std::complex<double> wk(1.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
  std::vector<double> power(size / 2 + 1);
  for (std::size_t i = 0; i < power.size(); ++i) power[i] = std::norm(a[i]);
  return power;
}

// The share of x's energy below `hz`.
inline double EnergyShareBelow(const std::vector<double>& x, int rate, double hz) {
  std::size_t n = 0;
  const auto p = PowerSpectrum(x, n);
  double below = 0, all = 0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    all += p[i];
    if (double(i) * rate / double(n) < hz) below += p[i];
  }
  return all > 0 ? below / all : 0.0;
}

inline std::vector<double> Window(const std::vector<double>& x, double from, double seconds, int rate) {
  const std::size_t a = std::size_t(std::max(0.0, from) * rate);
  const std::size_t b = std::min(x.size(), a + std::size_t(seconds * rate));
  return std::vector<double>(x.begin() + std::ptrdiff_t(std::min(a, x.size())), x.begin() + std::ptrdiff_t(b));
}

// The power-weighted mean frequency of a stretch of sound above `from_hz`, with a Hann window.
inline double Centroid(std::vector<double> x, int rate, double from_hz = 0.0) {
  for (std::size_t i = 0; i < x.size(); ++i) x[i] *= 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(x.size() - 1));
  std::size_t n = 0;
  const auto p = PowerSpectrum(x, n);
  double weighted = 0, all = 0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (double(i) * rate / double(n) < from_hz) continue;
    weighted += p[i] * double(i) * rate / double(n);
    all += p[i];
  }
  return all > 0 ? weighted / all : 0.0;
}

// The frequency of the strongest spectrum line above `from_hz`.
inline double StrongestFrequency(const std::vector<double>& x, int rate, double from_hz) {
  std::size_t n = 0;
  const auto p = PowerSpectrum(x, n);
  std::size_t best = 1;
  for (std::size_t i = 1; i < p.size(); ++i)
    if (double(i) * rate / double(n) >= from_hz && p[i] > p[best]) best = i;
  return double(best) * rate / double(n);
}

inline double Rms(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) sum += v * v;
  return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
}

}  // namespace Brannoc::Tools::Testing
