// The state and the time keeping shared by every tween and sequence (internal to engine/tween;
// the public handles are in tween.h and sequence.h).
//
// A core's time is `elapsed`: seconds since it was started, its delay included. Goto(to) moves it
// there. Forward moves run the full logic: the start values are captured when the delay is over,
// every loop boundary crossed fires its step callback, reaching the end fires completion. Backward
// moves (rewinds, a yoyo sequence running back over its children) and quiet moves only set values.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/tween/ease.h"

namespace engine {

class Object;
class Component;
class Transform;

// How a tween with several loops goes on after each loop: from its start again, or back and forth.
enum class LoopType : uint8_t { RESTART, YOYO };

namespace detail {

// A little slack when comparing accumulated frame times with durations: a sum of float frame
// times can fall a hair short of the exact duration, and the end must then still land on the frame
// where it is due (1/60 s frames of a 0.5 s tween end on the 30th).
inline constexpr double kTimeEpsilon = 1e-5;
// At most this many loop passes are run in one update (for absurdly short loops); later loops
// crossed in the same update are skipped over without their step callbacks.
inline constexpr int kMaxLoopPassesPerUpdate = 1000;

// Weak ties to the scene objects and components a tween depends on: the target it animates (set
// by the target functions) and any owner added with SetLink. Once any one of them is destroyed
// the tween ends quietly, before its setter or any callback can reach the dead one. The first
// object and the first component are held inline (the common case: a target and an owner).
class TweenLink {
 public:
  void Add(Object* object);
  void Add(Component* component);
  // A transform is tied through its object.
  void Add(Transform* transform);
  bool IsSet() const { return has_object_ || has_component_; }
  // True while every tie is alive (and when there is none).
  bool Alive() const { return !IsSet() || TiesAlive(); }

 private:
  bool TiesAlive() const;
  // Ties past the first object and the first component: rare, so kept out of line.
  struct More {
    std::vector<Ref<Object>> Objects;
    std::vector<Ref<Component>> Components;
  };
  bool has_object_ = false;
  bool has_component_ = false;
  Ref<Object> object_;
  Ref<Component> component_;
  // The same targets, read only while their Ref says something still owns them: the liveness
  // test of every tween on every frame then costs no weak-pointer lock.
  Object* object_raw_ = nullptr;
  Component* component_raw_ = nullptr;
  std::unique_ptr<More> more_;
};

class SequenceCore;

class TweenCore {
 public:
  TweenCore() = default;
  TweenCore(const TweenCore&) = delete;
  TweenCore& operator=(const TweenCore&) = delete;
  virtual ~TweenCore() = default;

  // ---- settings ----
  float Delay = 0;
  float Duration = 0;  // one loop, in seconds
  int Loops = 1;       // -1: endless
  engine::LoopType LoopType = engine::LoopType::RESTART;
  Ease EaseType = Easing::kDefault;
  bool CustomEaseParams = false;
  float EaseParam = Easing::kDefaultOvershoot;  // overshoot (back) or amplitude (elastic)
  float EasePeriod = 0;
  float TimeScale = 1;
  bool Unscaled = false;
  bool Relative = false;
  const void* Target = nullptr;
  TweenLink Link;
  std::function<void()> OnStart, OnUpdate, OnStepComplete, OnComplete, OnKill;

  // ---- state ----
  double Elapsed = 0;
  int Loop = 0;        // the loop being played
  double Pos = 0;      // position inside that loop, 0..duration, in the loop's own direction
  bool Entered = false;  // the loop at `loop` has begun
  bool Started = false;  // the delay is over and the start values are captured
  bool Playing = true;   // false while paused
  bool Complete = false;
  bool Killed = false;
  bool Nested = false;   // owned by a sequence
  std::weak_ptr<SequenceCore> Parent;

  // The curve's default when Ease::UNSET is set (out-quad for tweens, linear time otherwise).
  virtual Ease DefaultEase() const { return Easing::kDefault; }
  // Tweens that can be given a "from" start (value tweens) do it here; false when not supported.
  virtual bool MakeFrom() { return false; }

  bool IsEndless() const { return Loops < 0; }
  // Delay plus every loop; infinity when endless.
  double FullDuration() const;
  // Active: not killed, not complete (a nested one: while its sequence is active).
  bool IsActive() const;
  // Seconds played since the delay ended, loops included.
  double Played() const;
  int CompletedLoops() const;
  float EaseAt(float fraction) const;

  // Moves the tween to `to` seconds (delay included). Forward with `fire`: the full logic with
  // callbacks; otherwise quiet.
  void Goto(double to, bool fire);
  // Advances a top-level tween by one frame's time.
  void Advance(double dt) { Goto(Elapsed + dt, true); }
  // Jumps to the end (of the current loop when endless), firing what is passed and completion.
  void CompleteNow();
  // Kill: with `complete` first completes; fires the kill callback unless quiet.
  void Kill(bool complete);
  void KillQuietly() { Killed = true; }
  // Back to the start (the delay again with `include_delay`), values reset, playing.
  void Restart(bool include_delay);

  // Runs a callback unless the linked target is gone (then the tween is killed quietly); the
  // callback may replace itself or touch the tween. True while the tween may go on.
  bool Fire(std::function<void()>& callback);
  // False once the linked target is gone (the tween is then killed quietly).
  bool CheckLink();

 protected:
  // Captures start values (when the delay ends).
  virtual void Startup() {}
  // Shows the loop at `fraction` of its time (0..1, in the loop's own direction; `backward` on the
  // return half of a yoyo; a zero duration shows 0 before and 1 after). With `fire`, what lies on
  // the way from the last shown position fires (sequences), the point itself too at `loop_start`.
  virtual void Render(double fraction, bool backward, bool fire, bool loop_start) = 0;
  // Puts everything back to the loop's beginning before a restarted loop (sequences).
  virtual void RewindLoop() {}

 private:
  void Forward(double to);
  void Position(double to);
  void Finish();
  bool busy_ = false;
  bool pending_complete_ = false;
};

}  // namespace detail
}  // namespace engine
