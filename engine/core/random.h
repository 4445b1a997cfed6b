// The one seeded source of random draws.
//
//   Random::InitState(42);             // tests and bots fix the seed
//   int lane = Random::Range(0, 3);    // integers: uniform in [min, max)
//   float s = Random::Range(1.0f, 2.0f);  // floats: uniform in [min, max], both ends included
//   Vector3 jolt = Random::InsideUnitSphere() * range;  // a point in the ball of radius 1
//
// The generator and the mapping to ranges are our own, so a seed gives the same draws on every
// platform and standard library.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine::Random {

// The seed the source starts from when none is given.
inline constexpr uint64_t kDefaultSeed = 0x5EED;

void InitState(uint64_t seed);
uint64_t Seed();               // the seed of the last InitState
uint64_t NextBits();           // 64 raw bits
int Range(int min, int max);   // [min, max); returns min when max <= min
float Range(float min, float max);  // [min, max]
float Value();                 // [0, 1]
// A point uniformly spread over the ball of radius 1 (its surface included).
Vector3 InsideUnitSphere();

}  // namespace engine::Random
