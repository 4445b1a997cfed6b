// Helpers shared by the tween tests: frame counts of 1/60 s frames and callback counters.
#pragma once

#include <cmath>

#include "engine/tween/tween.h"

namespace engine::testing {

// Frames of the headless runner's 1/60 s that make up `seconds`.
inline int Frames(double seconds) { return int(std::lround(seconds * 60.0)); }

// Counts every callback of one tween or sequence.
struct Calls {
  int start = 0, update = 0, step = 0, complete = 0, kill = 0;
  template <class H>
  H& Watch(H& h) {
    h.OnStart([this] { ++start; })
        .OnUpdate([this] { ++update; })
        .OnStepComplete([this] { ++step; })
        .OnComplete([this] { ++complete; })
        .OnKill([this] { ++kill; });
    return h;
  }
};

}  // namespace engine::testing
