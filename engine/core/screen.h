// The screen: its size in pixels, its density and the safe area (the part not covered by notches
// or bars). The back end (the window, or the runtime for headless runs) sets the size.
#pragma once

#include "engine/core/math.h"

namespace engine {

// A rectangle in pixels from the bottom-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const Rect&) const = default;
};

class Screen {
 public:
  static int Width();
  static int Height();
  static float Dpi();
  // The whole screen on desktop; BRANNOC_SAFE_AREA="x,y,w,h" (pixels from the bottom-left)
  // simulates a notch.
  static Rect SafeArea();
  static void SetSize(int width, int height, float dpi = 96.0f);  // set by the back end
};

}  // namespace engine
