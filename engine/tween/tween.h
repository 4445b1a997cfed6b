// Tween handles: a small weak handle to a running tween or sequence.
//
//   Tween move = Tweens::MoveZ(body, 84, 0.5f)          // made by Tweens (tweens.h)
//                    .SetEase(Ease::IN_CUBIC)
//                    .SetDelay(0.1f)
//                    .SetLoops(2, LoopType::YOYO)       // -1: endless
//                    .OnUpdate([this] { ShowProgress(); })
//                    .OnComplete([this] { Land(); });
//   move.Pause();  move.Play();
//   move.Kill();                                        // stops where it is, no completion
//   move.Kill(true);                                    // jumps to the end, fires OnComplete
//   if (move.IsActive()) ...                            // false once ended or killed
//   co_await move.WaitForCompletion();                  // in a routine
//
// A handle reads as inactive once its tween has completed or been killed (also when its target
// was destroyed, and for an empty handle); every method of an inactive handle is safe and does
// nothing. Handles are weak and cheap to copy; copies name the same tween. The figures (Elapsed,
// Duration, ...) are read while the tween is in play; once it has ended they read 0.
//
// Time: a tween plays in scaled time (slow motion stretches it) unless SetUnscaled(). Its first
// update is in the frame it is made in when made before the tweens' step (in Update, a routine, a
// delayed call or input handling), else in the next frame. Its delay comes first; the start value
// is read when the delay ends ("from its current value"). A duration of 0 or less (or not finite)
// completes on the tween's first update (its end value is set and its callbacks fire, with no
// division by zero); loops of such a tween all pass at once, an endless one counts once.
//
// Callbacks, in this order within one update: OnStart (once, when the delay ends), OnUpdate
// (every update after the start), OnStepComplete (each loop that ends), OnComplete (the end), and
// OnKill (whenever the tween leaves play: completed or killed). A tween tied to scene objects or
// components ends quietly once any one of them is destroyed: no setter and no callback runs after
// that. The target functions tie a tween to its target; SetLink adds a tie to its owner, so
//   Tweens::MoveZ(body, 10, 1).SetLink(this).OnComplete([this] { Land(); });
// ends with the body or with this component, whichever goes first. Give every tween whose
// callbacks reach a component a link to that component: the tween cannot see what its callbacks
// capture. Tweens go on while their object is inactive (pause them if they should not), and
// unlinked tweens outlive scene loads: give them a link or kill them.
//
// Tweens placed in a sequence belong to it: they play on its time line, and Kill, Complete,
// Pause, Play, Restart and the timing setters (SetDelay, SetLoops, SetUnscaled, SetTimeScale) of
// their handles do nothing; their ease and callbacks may still be changed.
//
// Changing the loops or ease of a playing tween takes effect from its next update; SetRelative
// and From only act before the tween starts.
#pragma once

#include <functional>
#include <memory>

#include "engine/routine/routine.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_core.h"

namespace engine {

class Object;
class Component;
class Transform;

// What every tween handle answers and does.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::weak_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

  // In play: running, paused or waiting for its delay.
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }
  // Active and not paused (also during the delay).
  bool IsPlaying() const;
  // Past its delay: the start value has been read.
  bool HasStarted() const;
  bool IsNested() const;
  // Seconds played since the delay ended, loops included.
  float Elapsed() const;
  // One loop, in seconds.
  float Duration() const;
  // Every loop (infinity when endless), delay not included.
  float FullDuration() const;
  float Delay() const;
  int Loops() const;
  int CompletedLoops() const;
  const void* Target() const;

  void Kill(bool complete = false);
  // The same as Kill(true): to the end (of the current loop when endless), firing OnComplete.
  void Complete() { Kill(true); }
  void Pause();
  void Play();
  void TogglePause();
  // Back to the start values and playing again (the delay too with `include_delay`).
  void Restart(bool include_delay = true);

  // For routines: goes on on the first frame after the tween completed or was killed.
  Until WaitForCompletion() const;

  // Both name the same tween (or are both empty).
  bool operator==(const TweenHandle& o) const {
    return !core_.owner_before(o.core_) && !o.core_.owner_before(core_);
  }

  // The core (internal to engine/tween).
  std::shared_ptr<detail::TweenCore> Core() const { return core_.lock(); }

 protected:
  // The core when its settings may be changed (active); with `timing`, also not nested.
  std::shared_ptr<detail::TweenCore> Settable(bool timing) const;
  void DoSetEase(Ease ease, bool custom, float param, float period);
  void DoSetLoops(int loops, LoopType type);
  void DoSetDelay(float seconds);
  void DoSetRelative(bool relative);
  void DoFrom();
  void DoSetUnscaled(bool unscaled);
  void DoSetTimeScale(float scale);
  void DoSetTarget(const void* target);
  void DoSetLink(Object* object);
  void DoSetLink(Component* component);
  void DoSetLink(Transform* transform);
  enum Slot { START, UPDATE, STEP_COMPLETE, COMPLETE, KILL };
  void DoSetCallback(Slot slot, std::function<void()> callback);

  std::weak_ptr<detail::TweenCore> core_;
};

// The fluent setters, returning the handle's own type so that chains keep it.
template <class Self>
class TweenOptions : public TweenHandle {
 public:
  using TweenHandle::TweenHandle;

  // UNSET: the default (out-quad for tweens, linear for sequences, punches and shakes).
  Self& SetEase(Ease ease) { DoSetEase(ease, false, 0, 0); return Me(); }
  // With the back curves' overshoot or the elastic curves' amplitude and period (see ease.h).
  Self& SetEase(Ease ease, float overshoot_or_amplitude, float period = 0) {
    DoSetEase(ease, true, overshoot_or_amplitude, period);
    return Me();
  }
  // `loops` plays in all (0 and 1: once; -1: endless); YOYO plays every other loop backwards.
  Self& SetLoops(int loops, LoopType type = LoopType::RESTART) { DoSetLoops(loops, type); return Me(); }
  Self& SetDelay(float seconds) { DoSetDelay(seconds); return Me(); }
  // The end value is read as an offset from the start value (for rotations: a further turn).
  Self& SetRelative(bool relative = true) { DoSetRelative(relative); return Me(); }
  // Plays from the given end value to the present value; the given value is shown at once.
  // (Call SetRelative first for an offset from the present value.)
  Self& From() { DoFrom(); return Me(); }
  // Ignores the time scale: plays in unscaled time.
  Self& SetUnscaled(bool unscaled = true) { DoSetUnscaled(unscaled); return Me(); }
  // This tween's own speed factor (1: normal), on top of the time scale.
  Self& SetTimeScale(float scale) { DoSetTimeScale(scale); return Me(); }
  // The id Tweens::KillTweensOf and IsTweening look for (does not tie lifetimes).
  Self& SetTarget(const void* target) { DoSetTarget(target); return Me(); }
  // Also ties the tween to a scene object, component or transform (its object): it ends quietly
  // once that, or any other it is tied to (its target), is destroyed. Ties add up.
  Self& SetLink(Object* object) { DoSetLink(object); return Me(); }
  Self& SetLink(Component* component) { DoSetLink(component); return Me(); }
  Self& SetLink(Transform* transform) { DoSetLink(transform); return Me(); }

  Self& OnStart(std::function<void()> f) { DoSetCallback(START, std::move(f)); return Me(); }
  Self& OnUpdate(std::function<void()> f) { DoSetCallback(UPDATE, std::move(f)); return Me(); }
  Self& OnStepComplete(std::function<void()> f) { DoSetCallback(STEP_COMPLETE, std::move(f)); return Me(); }
  Self& OnComplete(std::function<void()> f) { DoSetCallback(COMPLETE, std::move(f)); return Me(); }
  Self& OnKill(std::function<void()> f) { DoSetCallback(KILL, std::move(f)); return Me(); }

 private:
  Self& Me() { return static_cast<Self&>(*this); }
};

class Tween final : public TweenOptions<Tween> {
 public:
  Tween() = default;
  explicit Tween(std::weak_ptr<detail::TweenCore> core) : TweenOptions(std::move(core)) {}
  // Any handle (a sequence's too) names its tween as a Tween.
  Tween(const TweenHandle& other) : TweenOptions(other.Core()) {}
};

}  // namespace engine
