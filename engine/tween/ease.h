// Easing curves: how a tween's progress (0..1 of its time) maps to the share of its change.
//
//   float f = Easing::Evaluate(Ease::OUT_QUAD, 0.5f);              // 0.75
//   float g = Easing::Evaluate(Ease::OUT_BACK, 0.8f, 2.5f);        // a stronger overshoot
//   float h = Easing::Evaluate(Ease::OUT_ELASTIC, 0.3f, 1.2f, 0.4f);  // amplitude 1.2, period 0.4
//
// The standard set in the usual (Penner) forms: linear, sine, quad, cubic, quart, quint, expo,
// circ, elastic, back and bounce, each "in" (slow start), "out" (slow end) and "in-out". Every
// curve gives exactly 0 at 0 and exactly 1 at 1; back and elastic leave 0..1 in between.
//
// The default ease of a tween is OUT_QUAD (Easing::kDefault): the most common default of tween
// libraries, a quick start that settles softly. Sequences, punches and shakes default to LINEAR
// time. UNSET stands for "the default of whatever it is set on".
//
// The numeric values are stored in templates (enumerations are saved as integers): never reorder.
#pragma once

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
  UNSET = 0,
  LINEAR = 1,
  IN_SINE, OUT_SINE, IN_OUT_SINE,
  IN_QUAD, OUT_QUAD, IN_OUT_QUAD,
  IN_CUBIC, OUT_CUBIC, IN_OUT_CUBIC,
  IN_QUART, OUT_QUART, IN_OUT_QUART,
  IN_QUINT, OUT_QUINT, IN_OUT_QUINT,
  IN_EXPO, OUT_EXPO, IN_OUT_EXPO,
  IN_CIRC, OUT_CIRC, IN_OUT_CIRC,
  IN_ELASTIC, OUT_ELASTIC, IN_OUT_ELASTIC,
  IN_BACK, OUT_BACK, IN_OUT_BACK,
  IN_BOUNCE, OUT_BOUNCE, IN_OUT_BOUNCE,
};

namespace Easing {

inline constexpr Ease kDefault = Ease::OUT_QUAD;
// The back curves' overshoot (about 10 % past the end) and the elastic curves' amplitude and
// period (0.3 for in and out, 0.45 for in-out).
inline constexpr float kDefaultOvershoot = 1.70158f;
inline constexpr float kDefaultAmplitude = 1.0f;

// The curve at t (clamped to 0..1). UNSET reads as kDefault.
float Evaluate(Ease ease, float t);
// With the back curves' overshoot, or the elastic curves' amplitude and period (a period of 0 or
// less takes the curve's default); other curves ignore both.
float Evaluate(Ease ease, float t, float overshoot_or_amplitude, float period = 0);

// "Linear", "InSine", ... "InOutBounce"; "Unset" for UNSET.
const char* Name(Ease ease);

}  // namespace Easing

}  // namespace engine
