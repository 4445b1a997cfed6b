#include "engine/render/gradient.h"

#include "engine/render/gradient_codecs.h"

namespace engine {

Color Gradient::Evaluate(float t) const {
  if (keys.empty()) return Color::White();
  if (t <= keys.front().time) return keys.front().color;
  for (size_t i = 1; i < keys.size(); ++i) {
    const GradientKey& a = keys[i - 1];
    const GradientKey& b = keys[i];
    if (t <= b.time) {
      float span = b.time - a.time;
      return span > 0 ? Color::Lerp(a.color, b.color, (t - a.time) / span) : b.color;
    }
  }
  return keys.back().color;
}

float Curve::Evaluate(float t) const {
  if (keys.empty()) return 1.0f;
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const CurveKey& a = keys[i - 1];
    const CurveKey& b = keys[i];
    if (t <= b.time) {
      float span = b.time - a.time;
      return span > 0 ? Mathf::Lerp(a.value, b.value, (t - a.time) / span) : b.value;
    }
  }
  return keys.back().value;
}

namespace detail {
bool ReadColorValue(const nlohmann::json& j, Color& out) {
  if (j.is_string()) return ParseHexColor(j.get<std::string>(), out);
  float f[4] = {0, 0, 0, 1};
  size_t n = 0;
  if (!j.is_array() || j.empty() || !j[0].is_number() || !ReadFloats(j, f, 3, 4, &n)) return false;
  out = {f[0], f[1], f[2], n == 4 ? f[3] : 1.0f};
  return true;
}
}  // namespace detail

}  // namespace engine
