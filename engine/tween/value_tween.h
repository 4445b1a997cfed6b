// A tween of one value through a getter and a setter (internal to engine/tween; made by
// Tweens::To and the target functions).
#pragma once

#include <functional>

#include "engine/core/math.h"
#include "engine/tween/tween_core.h"

namespace engine::detail {

// Interpolation without clamping (back and elastic curves overshoot) and the relative end value.
inline float TweenLerp(float a, float b, float t) { return a + (b - a) * t; }
inline double TweenLerp(double a, double b, float t) { return a + (b - a) * double(t); }
inline Vector2 TweenLerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
inline Vector3 TweenLerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
inline Vector4 TweenLerp(Vector4 a, Vector4 b, float t) { return a + (b - a) * t; }
inline Color TweenLerp(Color a, Color b, float t) { return a + (b - a) * t; }
// Rotations turn the shortest way.
inline Quaternion TweenLerp(Quaternion a, Quaternion b, float t) { return Quaternion::SlerpUnclamped(a, b, t); }

template <class T>
T TweenAdd(T start, T by) { return start + by; }
// A relative rotation turns further by `by` from the start, about the start's own axes.
inline Quaternion TweenAdd(Quaternion start, Quaternion by) { return (start * by).Normalized(); }

template <class T>
class ValueTween final : public TweenCore {
 public:
  ValueTween(std::function<T()> get, std::function<void(T)> set, T end)
      : get_(std::move(get)), set_(std::move(set)), end_(end), given_(end) {}

  bool MakeFrom() override {
    if (Started || from_) return false;
    // The given end becomes the start, shown at once; the present value becomes the end.
    from_ = true;
    end_ = get_();
    start_ = Relative ? TweenAdd(end_, given_) : given_;
    set_(start_);
    return true;
  }

 protected:
  void Startup() override {
    if (from_) return;
    start_ = get_();
    end_ = Relative ? TweenAdd(start_, given_) : given_;
  }
  void Render(double fraction, bool backward, bool fire, bool loop_start) override {
    double f = backward ? 1 - fraction : fraction;
    // The ends are written exactly: a tween lands on its end value, and a rewind on its start.
    if (f >= 1) return set_(end_);
    if (f <= 0) return set_(start_);
    float e = EaseAt(float(f));
    if (e == 1) return set_(end_);
    if (e == 0) return set_(start_);
    set_(TweenLerp(start_, end_, e));
  }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T start_{}, end_{}, given_{};
  bool from_ = false;
};

}  // namespace engine::detail
