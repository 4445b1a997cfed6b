/*
 * Builds value tweens and sequences, hands them to the running TweenSystem and returns handles to
 * them. A value tween passes from its MakeValueTween overload through Make, which checks the
 * getter and setter, to Launch, which sets the duration and gives the core away. The kill and
 * query functions forward to the same system and answer zero or false when there is none.
 */
#include "engine/tween/tweens.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/tween/sequence_core.h"
#include "engine/tween/tween_system.h"
#include "engine/tween/value_tween.h"

namespace engine {

namespace detail {

// `core` must not be null, since its duration is written without a test.
Tween Launch(std::shared_ptr<TweenCore> core, float duration) {
  TweenSystem* system = TweenSystem::Instance();
  if (!system) {
    Log::Warning("Tweens need a running engine: the tween was not made");
    return Tween();
  }
  core->Duration = std::isfinite(duration) && duration > 0 ? duration : 0.0f;
  // Taken before the move, which leaves `core` empty. Being weak, it does not keep the tween alive
  // once the system and other owners let go.
  std::weak_ptr<TweenCore> handle = core;
  system->Add(std::move(core));
  return Tween(std::move(handle));
}

namespace {
template <class T>
Tween Make(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
  // An empty std::function would throw when called, so it is refused here rather than in a later
  // frame's update.
  if (!get || !set) {
    Log::Warning("Tweens::To needs a getter and a setter");
    return Tween();
  }
  return Launch(std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end), duration);
}
}  // namespace

// These overloads let the templates in the header make tweens without seeing ValueTween, which is
// instantiated in this file for each supported type.
Tween MakeValueTween(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  return Make(std::move(get), std::move(set), end, duration);
}
Tween MakeValueTween(std::function<double()> get, std::function<void(double)> set, double end, float duration) {
  return Make(std::move(get), std::move(set), end, duration);
}
Tween MakeValueTween(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration) {
  return Make(std::move(get), std::move(set), end, duration);
}
Tween MakeValueTween(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration) {
  return Make(std::move(get), std::move(set), end, duration);
}
Tween MakeValueTween(std::function<Vector4()> get, std::function<void(Vector4)> set, Vector4 end, float duration) {
  return Make(std::move(get), std::move(set), end, duration);
}
Tween MakeValueTween(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
  return Make(std::move(get), std::move(set), end, duration);
}
Tween MakeValueTween(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Quaternion end,
                     float duration) {
  return Make(std::move(get), std::move(set), end, duration);
}

}  // namespace detail

namespace Tweens {

Sequence NewSequence() {
  // Going through Launch gives a sequence the same check for a running engine. A core whose
  // Duration is still 0 when Forward tests it completes in that same update.
  Tween t = detail::Launch(std::make_shared<detail::SequenceCore>(), 0);
  return Sequence(t.Core());
}

int KillTweensOf(const void* target, bool complete) {
  TweenSystem* s = TweenSystem::Instance();
  return s ? s->KillTweensOf(target, complete) : 0;
}

int KillAll(bool complete) {
  TweenSystem* s = TweenSystem::Instance();
  return s ? s->KillAll(complete) : 0;
}

bool IsTweening(const void* target) {
  TweenSystem* s = TweenSystem::Instance();
  return s && s->IsTweening(target);
}

size_t ActiveCount() {
  TweenSystem* s = TweenSystem::Instance();
  return s ? s->ActiveCount() : 0;
}

}  // namespace Tweens

}  // namespace engine
