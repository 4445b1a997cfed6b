// Making tweens: a value through a getter and a setter, a sequence, and killing tweens by target.
//
//   // Any value (float, double, Vector2/3/4, Color, Quaternion) through a getter and a setter:
//   Tweens::To([this] { return volume_; }, [this](float v) { volume_ = v; }, 0.0f, 1.5f);
//
//   // The same tied to a component, object or transform: the getter and setter get the target,
//   // the target becomes the tween's target (KillTweensOf) and the tween ends quietly when the
//   // target is destroyed, so the setter never runs on a dead object. Prefer this form inside
//   // components (a plain To capturing `this` outlives the component).
//   Tween rise = Tweens::To(this, &Fever::Value, &Fever::SetValue, 2.0f, 0.2f);
//   Tweens::To(this, [](Fever& f) { return f.value_; }, [](Fever& f, float v) { f.value_ = v; }, 0.0f, 2.3f);
//
//   Sequence s = Tweens::NewSequence();                 // see sequence.h
//   Tweens::KillTweensOf(&group);                       // stops them where they are
//   Tweens::KillTweensOf(&GetTransform(), true);        // completing them first
//
// Transform targets (move, rotate, scale, single axes) are in transform_tweens.h; punches and
// shakes in punch_tweens.h. Tweens need a running engine (App or HeadlessRunner); without one the
// functions return an inactive handle and log a warning.
//
// ---- Adding a target in another module ------------------------------------------------------
// A module adds a target in one function, without engine/tween knowing its types: name the
// target's getter and setter and pass the target itself, e.g. in engine/ui:
//
//   inline Tween Fade(CanvasGroup& group, float alpha, float duration) {
//     return Tweens::To(&group, &CanvasGroup::Alpha, &CanvasGroup::SetAlpha, alpha, duration);
//   }
//
// The tween then has the group as its target (Tweens::KillTweensOf(&group) stops it), is tied to
// the group's lifetime, and takes every option of tween.h: Fade(group, 0, 0.3f).OnComplete(...).
// Getters and setters are member functions of the target's class or callables taking it by reference.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/math.h"
#include "engine/tween/sequence.h"
#include "engine/tween/tween.h"

namespace engine {

namespace detail {
template <class T>
inline constexpr bool kTweenable =
    std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, Vector2> ||
    std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> || std::is_same_v<T, Color> ||
    std::is_same_v<T, Quaternion>;

template <class Target>
inline constexpr bool kLinkable = std::is_base_of_v<Component, Target> ||
                                  std::is_same_v<Target, Object> || std::is_same_v<Target, Transform>;

template <class Get, class... Args>
using TweenValueOf = std::decay_t<std::invoke_result_t<Get, Args...>>;

// Puts a new core into play with its duration (made safe: 0 or less, or not finite, reads as 0).
Tween Launch(std::shared_ptr<TweenCore> core, float duration);

Tween MakeValueTween(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween MakeValueTween(std::function<double()> get, std::function<void(double)> set, double end, float duration);
Tween MakeValueTween(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration);
Tween MakeValueTween(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration);
Tween MakeValueTween(std::function<Vector4()> get, std::function<void(Vector4)> set, Vector4 end, float duration);
Tween MakeValueTween(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
Tween MakeValueTween(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Quaternion end, float duration);
}  // namespace detail

namespace Tweens {

// From the getter's value (read when the delay ends) to `end` over `duration` seconds.
template <class Get, class Set, class T = detail::TweenValueOf<Get>>
  requires detail::kTweenable<T> && std::is_invocable_v<Set, T>
Tween To(Get get, Set set, std::type_identity_t<T> end, float duration) {
  return detail::MakeValueTween(std::function<T()>(std::move(get)), std::function<void(T)>(std::move(set)), end,
                                duration);
}

// The same on a scene target (an object, a component or a transform): getter and setter receive
// the target; the tween is tied to it and has it as its target.
template <class Target, class Get, class Set, class T = detail::TweenValueOf<Get, Target&>>
  requires detail::kLinkable<Target> && detail::kTweenable<T> && std::is_invocable_v<Set, Target&, T>
Tween To(Target* target, Get get, Set set, std::type_identity_t<T> end, float duration) {
  if (!target) return Tween();
  Tween t = detail::MakeValueTween(std::function<T()>([target, get] { return std::invoke(get, *target); }),
                                   std::function<void(T)>([target, set](T v) { std::invoke(set, *target, v); }),
                                   end, duration);
  return t.SetTarget(target).SetLink(target);
}

// An empty sequence, playing from the next update (see sequence.h).
Sequence NewSequence();

// Kills every tween or sequence (not those inside sequences) with this target; with `complete`
// they jump to their ends and fire their completion first. Returns how many were killed.
int KillTweensOf(const void* target, bool complete = false);
int KillAll(bool complete = false);
// True while a tween or sequence with this target is in play (paused ones too).
bool IsTweening(const void* target);
// Tweens and sequences in play (not counting those inside sequences).
size_t ActiveCount();

}  // namespace Tweens

}  // namespace engine
