// Values that change over a normalised time (0..1), and random ranges, as used by particles and
// trails. Each has a field codec, so components can hold them in templates:
//   Gradient   [[time, r, g, b, a], ...]     (or [[time, "#RRGGBBAA"], ...])
//   Curve      [[time, value], ...]
//   FloatRange [min, max] or a single number
//   ColorRange [[r, g, b, a], [r, g, b, a]] or a single colour
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

struct GradientKey {
  float Time = 0;
  engine::Color Color{};
  bool operator==(const GradientKey&) const = default;
};

// Colours between keys are interpolated linearly; before the first and after the last key the
// end colours hold. An empty gradient is white.
struct Gradient {
  std::vector<GradientKey> Keys{};
  Color Evaluate(float t) const;
  bool Empty() const { return Keys.empty(); }
  static Gradient TwoColors(Color start, Color end) { return {{{0, start}, {1, end}}}; }
  bool operator==(const Gradient&) const = default;
};

struct CurveKey {
  float Time = 0;
  float Value = 0;
  bool operator==(const CurveKey&) const = default;
};

// A piecewise linear curve; an empty curve is 1 everywhere.
struct Curve {
  std::vector<CurveKey> Keys{};
  float Evaluate(float t) const;
  bool Empty() const { return Keys.empty(); }
  static Curve Linear(float start, float end) { return {{{0, start}, {1, end}}}; }
  bool operator==(const Curve&) const = default;
};

// A value drawn uniformly between Min and Max (both included); equal ends make a constant.
struct FloatRange {
  float Min = 0, Max = 0;
  FloatRange() = default;
  FloatRange(float v) : Min(v), Max(v) {}
  FloatRange(float lo, float hi) : Min(lo), Max(hi) {}
  float Lerp(float u) const { return Min + (Max - Min) * u; }
  bool operator==(const FloatRange&) const = default;
};

// A colour drawn between two colours (each channel by the same fraction).
struct ColorRange {
  Color Min = Color::White(), Max = Color::White();
  ColorRange() = default;
  ColorRange(Color c) : Min(c), Max(c) {}
  ColorRange(Color lo, Color hi) : Min(lo), Max(hi) {}
  Color Lerp(float u) const { return Min + (Max - Min) * u; }
  bool operator==(const ColorRange&) const = default;
};

}  // namespace engine
