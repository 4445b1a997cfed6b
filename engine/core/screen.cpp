/*
 * Keeps one shared screen size and density, and works out the safe area afresh on each call.
 */
#include "engine/core/screen.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
int g_width = 540, g_height = 960;
float g_dpi = 96.0f;
}  // namespace

int Screen::Width() { return g_width; }
int Screen::Height() { return g_height; }
float Screen::Dpi() { return g_dpi; }
void Screen::SetSize(int w, int h, float dpi) {
  g_width = w;
  g_height = h;
  g_dpi = dpi;
}

Rect Screen::SafeArea() {
  Rect full{0, 0, float(g_width), float(g_height)};
  const char* env = std::getenv("BRANNOC_SAFE_AREA");
  if (!env) return full;
  Rect r;
  // Needs four numbers and a positive size: "0,0,540" gives the full screen.
  if (std::sscanf(env, "%f,%f,%f,%f", &r.x, &r.y, &r.width, &r.height) != 4 || r.width <= 0 || r.height <= 0) return full;
  return r;
}

}  // namespace engine
