#include "engine/core/random.h"

#include <algorithm>

namespace engine::Random {

namespace {
// xoshiro256** seeded through splitmix64: small, fast and well tested.
uint64_t g_state[4];
uint64_t g_seed = 0;

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

struct Seeder {
  Seeder() { InitState(kDefaultSeed); }
} g_seeder;
}  // namespace

void InitState(uint64_t seed) {
  g_seed = seed;
  uint64_t s = seed;
  for (auto& v : g_state) v = SplitMix(s);
}

uint64_t Seed() { return g_seed; }

uint64_t NextBits() {
  uint64_t result = Rotl(g_state[1] * 5, 7) * 9;
  uint64_t t = g_state[1] << 17;
  g_state[2] ^= g_state[0];
  g_state[3] ^= g_state[1];
  g_state[1] ^= g_state[2];
  g_state[0] ^= g_state[3];
  g_state[2] ^= t;
  g_state[3] = Rotl(g_state[3], 45);
  return result;
}

int Range(int min, int max) {
  if (max <= min) return min;
  uint64_t span = uint64_t(int64_t(max) - int64_t(min));
  // Rejection sampling keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = NextBits(); while (r >= limit);
  return int(int64_t(min) + int64_t(r % span));
}

float Value() {
  // 24 bits over 2^24 - 1 steps: both 0 and 1 can come out.
  return float(NextBits() >> 40) / float((1u << 24) - 1);
}

float Range(float min, float max) {
  // Rounding in min + (max - min) * v can land a hair outside the ends (v = 1 with, say,
  // -1.3 and 0.7 gives 0.70000005): the ends bound the result exactly.
  float r = min + (max - min) * Value();
  return min <= max ? std::clamp(r, min, max) : std::clamp(r, max, min);
}

Vector3 InsideUnitSphere() {
  // Points of the cube around the ball, kept when they fall inside it (about half of them do):
  // uniform over the ball's volume, and the same draws for the same seed everywhere.
  for (;;) {
    Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (p.SqrMagnitude() <= 1) return p;
  }
}

}  // namespace engine::Random
