/*
 * Samples colour gradients and scalar curves by blending the two keys around t, holding the end
 * keys outside their range, and reads colours from JSON. Keys must be in ascending time order,
 * since the searches stop at the first key not before t.
 */
#include "engine/render/gradient.h"

#include "engine/render/gradient_codecs.h"

namespace engine {

Color Gradient::Evaluate(float t) const {
  if (Keys.empty()) return Color::White();
  if (t <= Keys.front().Time) return Keys.front().Color;
  for (size_t i = 1; i < Keys.size(); ++i) {
    const GradientKey& a = Keys[i - 1];
    const GradientKey& b = Keys[i];
    // Two keys at 0.5 make a hard step: t = 0.5 gives the first, anything later starts from the
    // second.
    if (t <= b.Time) {
      float span = b.Time - a.Time;
      return span > 0 ? Color::Lerp(a.Color, b.Color, (t - a.Time) / span) : b.Color;
    }
  }
  return Keys.back().Color;
}

float Curve::Evaluate(float t) const {
  if (Keys.empty()) return 1.0f;
  if (t <= Keys.front().Time) return Keys.front().Value;
  for (size_t i = 1; i < Keys.size(); ++i) {
    const CurveKey& a = Keys[i - 1];
    const CurveKey& b = Keys[i];
    if (t <= b.Time) {
      float span = b.Time - a.Time;
      return span > 0 ? Mathf::Lerp(a.Value, b.Value, (t - a.Time) / span) : b.Value;
    }
  }
  return Keys.back().Value;
}

namespace detail {
bool ReadColorValue(const nlohmann::json& j, Color& out) {
  if (j.is_string()) return ParseHexColor(j.get<std::string>(), out);
  float f[4] = {0, 0, 0, 1};
  size_t n = 0;
  // A rejected array leaves `out` untouched.
  if (!j.is_array() || j.empty() || !j[0].is_number() || !ReadFloats(j, f, 3, 4, &n)) return false;
  out = {f[0], f[1], f[2], n == 4 ? f[3] : 1.0f};
  return true;
}
}  // namespace detail

}  // namespace engine
