// The window size of the screenshot tests: BRANNOC_SHOT_SIZE="WxH" (the scripts that write the
// screenshots set it), 540 x 960 when unset or not a size of at least 100 x 100.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace Brannoc::Testing {

struct ShotSize {
  int Width = 540, Height = 960;
  bool FromEnvironment = false;  // BRANNOC_SHOT_SIZE named a usable size
};

inline ShotSize ShotSizeFromEnvironment() {
  ShotSize s;
  if (const char* env = std::getenv("BRANNOC_SHOT_SIZE")) {
    int w = 0, h = 0;
    if (std::sscanf(env, "%dx%d", &w, &h) == 2 && w >= 100 && h >= 100) s = ShotSize{w, h, true};
  }
  return s;
}

}  // namespace Brannoc::Testing
