#include "engine/tween/ease.h"

#include <cmath>

namespace engine::Easing {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;

float Power(float t, int n) {
  float r = t;
  for (int i = 1; i < n; ++i) r *= t;
  return r;
}

// t^n, 1-(1-t)^n and their joined halves, for quad (2) to quint (5).
float InPow(float t, int n) { return Power(t, n); }
float OutPow(float t, int n) { return 1 - Power(1 - t, n); }
float InOutPow(float t, int n) {
  return t < 0.5f ? Power(2 * t, n) / 2 : 1 - Power(2 - 2 * t, n) / 2;
}

float OutBounce(float t) {
  // Four parabolic arcs, each lower than the last, meeting 1 at t = 1/2.75, 2/2.75, 2.5/2.75, 1.
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The elastic curves: a sine of the given period whose envelope grows (in) or decays (out) as
// 2^(10 t). An amplitude below 1 is raised to 1 (the curve must still reach its end); above 1 the
// phase shift keeps the curve passing through the end points.
struct Elastic {
  float Amplitude, Period, Shift;
  Elastic(float a, float p) : Amplitude(a), Period(p) {
    if (Amplitude < 1) {
      Amplitude = 1;
      Shift = Period / 4;
    } else {
      Shift = Period / kTwoPi * std::asin(1 / Amplitude);
    }
  }
  // The wave at u (time since the end of the envelope's growth) with envelope exponent e.
  float Wave(float u, float e) const { return Amplitude * std::exp2(e) * std::sin((u - Shift) * kTwoPi / Period); }
};

float Curve(Ease ease, float t, float s, float a, float p) {
  switch (ease) {
    case Ease::UNSET: return OutPow(t, 2);
    case Ease::LINEAR: return t;

    case Ease::IN_SINE: return 1 - std::cos(t * kHalfPi);
    case Ease::OUT_SINE: return std::sin(t * kHalfPi);
    case Ease::IN_OUT_SINE: return (1 - std::cos(t * kPi)) / 2;

    case Ease::IN_QUAD: return InPow(t, 2);
    case Ease::OUT_QUAD: return OutPow(t, 2);
    case Ease::IN_OUT_QUAD: return InOutPow(t, 2);
    case Ease::IN_CUBIC: return InPow(t, 3);
    case Ease::OUT_CUBIC: return OutPow(t, 3);
    case Ease::IN_OUT_CUBIC: return InOutPow(t, 3);
    case Ease::IN_QUART: return InPow(t, 4);
    case Ease::OUT_QUART: return OutPow(t, 4);
    case Ease::IN_OUT_QUART: return InOutPow(t, 4);
    case Ease::IN_QUINT: return InPow(t, 5);
    case Ease::OUT_QUINT: return OutPow(t, 5);
    case Ease::IN_OUT_QUINT: return InOutPow(t, 5);

    case Ease::IN_EXPO: return std::exp2(10 * (t - 1));
    case Ease::OUT_EXPO: return 1 - std::exp2(-10 * t);
    case Ease::IN_OUT_EXPO:
      return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;

    case Ease::IN_CIRC: return 1 - std::sqrt(1 - t * t);
    case Ease::OUT_CIRC: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::IN_OUT_CIRC:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (1 + std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t))) / 2;

    case Ease::IN_ELASTIC: {
      Elastic e(a, p > 0 ? p : 0.3f);
      float u = t - 1;
      return -e.Wave(u, 10 * u);
    }
    case Ease::OUT_ELASTIC: {
      Elastic e(a, p > 0 ? p : 0.3f);
      return e.Wave(t, -10 * t) + 1;
    }
    case Ease::IN_OUT_ELASTIC: {
      Elastic e(a, p > 0 ? p : 0.45f);
      float u = 2 * t - 1;
      return u < 0 ? -e.Wave(u, 10 * u) / 2 : e.Wave(u, -10 * u) / 2 + 1;
    }

    case Ease::IN_BACK: return t * t * ((s + 1) * t - s);
    case Ease::OUT_BACK: {
      float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
    case Ease::IN_OUT_BACK: {
      // The overshoot scaled so that each half overshoots as much as the one-sided curves do.
      float k = s * 1.525f;
      float u = 2 * t;
      if (u < 1) return u * u * ((k + 1) * u - k) / 2;
      u -= 2;
      return (u * u * ((k + 1) * u + k) + 2) / 2;
    }

    case Ease::IN_BOUNCE: return 1 - OutBounce(1 - t);
    case Ease::OUT_BOUNCE: return OutBounce(t);
    case Ease::IN_OUT_BOUNCE:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  return t;
}

}  // namespace

float Evaluate(Ease ease, float t, float overshoot_or_amplitude, float period) {
  // The ends are exact for every curve, so a tween lands exactly on its end value.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  bool back = ease == Ease::IN_BACK || ease == Ease::OUT_BACK || ease == Ease::IN_OUT_BACK;
  float s = back ? overshoot_or_amplitude : kDefaultOvershoot;
  float a = back ? kDefaultAmplitude : overshoot_or_amplitude;
  return Curve(ease, t, s, a, period);
}

float Evaluate(Ease ease, float t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return Curve(ease, t, kDefaultOvershoot, kDefaultAmplitude, 0);
}

const char* Name(Ease ease) {
  switch (ease) {
    case Ease::UNSET: return "Unset";
    case Ease::LINEAR: return "Linear";
    case Ease::IN_SINE: return "InSine";
    case Ease::OUT_SINE: return "OutSine";
    case Ease::IN_OUT_SINE: return "InOutSine";
    case Ease::IN_QUAD: return "InQuad";
    case Ease::OUT_QUAD: return "OutQuad";
    case Ease::IN_OUT_QUAD: return "InOutQuad";
    case Ease::IN_CUBIC: return "InCubic";
    case Ease::OUT_CUBIC: return "OutCubic";
    case Ease::IN_OUT_CUBIC: return "InOutCubic";
    case Ease::IN_QUART: return "InQuart";
    case Ease::OUT_QUART: return "OutQuart";
    case Ease::IN_OUT_QUART: return "InOutQuart";
    case Ease::IN_QUINT: return "InQuint";
    case Ease::OUT_QUINT: return "OutQuint";
    case Ease::IN_OUT_QUINT: return "InOutQuint";
    case Ease::IN_EXPO: return "InExpo";
    case Ease::OUT_EXPO: return "OutExpo";
    case Ease::IN_OUT_EXPO: return "InOutExpo";
    case Ease::IN_CIRC: return "InCirc";
    case Ease::OUT_CIRC: return "OutCirc";
    case Ease::IN_OUT_CIRC: return "InOutCirc";
    case Ease::IN_ELASTIC: return "InElastic";
    case Ease::OUT_ELASTIC: return "OutElastic";
    case Ease::IN_OUT_ELASTIC: return "InOutElastic";
    case Ease::IN_BACK: return "InBack";
    case Ease::OUT_BACK: return "OutBack";
    case Ease::IN_OUT_BACK: return "InOutBack";
    case Ease::IN_BOUNCE: return "InBounce";
    case Ease::OUT_BOUNCE: return "OutBounce";
    case Ease::IN_OUT_BOUNCE: return "InOutBounce";
  }
  return "Unknown";
}

}  // namespace engine::Easing
