/*
 * Moves a tween along its own clock and turns elapsed seconds into a loop, a position inside it
 * and a call to the subclass's Render. Goto tests the link, then goes through Forward, which fires
 * callbacks, or Position, which sets state and shows the value quietly. Both write Elapsed, Loop,
 * Pos and Entered, so the next move continues from whichever ran last. busy_ keeps a callback from
 * starting a second move inside the first; a completion asked for meanwhile waits in
 * pending_complete_ until the move is over.
 */
#include "engine/tween/tween_core.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/scene/object.h"
#include "engine/tween/sequence_core.h"

namespace engine::detail {

// ---- link ------------------------------------------------------------------------------------

namespace {
// True when `target` is `first` or one of `more`.
template <class T>
bool Holds(const Ref<T>& first, const std::vector<Ref<T>>* more, const T* target) {
  if (first == target) return true;
  if (more)
    for (const Ref<T>& r : *more)
      if (r == target) return true;
  return false;
}
}  // namespace

void TweenLink::Add(Object* object) {
  if (!object) return;
  // The flag, not the ref, marks the inline slot as taken. It is never cleared, so a later Add
  // cannot overwrite a tie that has died and make the tween look alive again.
  if (!has_object_) {
    has_object_ = true;
    object_ = object;
    object_raw_ = object;
    return;
  }
  if (Holds(object_, more_ ? &more_->Objects : nullptr, object)) return;
  if (!more_) more_ = std::make_unique<More>();
  more_->Objects.emplace_back(object);
}

void TweenLink::Add(Component* component) {
  if (!component) return;
  if (!has_component_) {
    has_component_ = true;
    component_ = component;
    component_raw_ = component;
    return;
  }
  if (Holds(component_, more_ ? &more_->Components : nullptr, component)) return;
  if (!more_) more_ = std::make_unique<More>();
  more_->Components.emplace_back(component);
}

void TweenLink::Add(Transform* transform) { Add(transform ? &transform->GetObject() : nullptr); }

bool TweenLink::TiesAlive() const {
  // Released() must come first: the raw pointer may be read only while something still owns the
  // object.
  if (has_object_ && (object_.Released() || object_raw_->IsDestroyed())) return false;
  if (has_component_ && (component_.Released() || component_raw_->IsDestroyed())) return false;
  if (more_) {
    for (const Ref<Object>& r : more_->Objects)
      if (!r) return false;
    for (const Ref<Component>& r : more_->Components)
      if (!r) return false;
  }
  return true;
}

// ---- queries ---------------------------------------------------------------------------------

double TweenCore::FullDuration() const {
  if (IsEndless()) return std::numeric_limits<double>::infinity();
  // Loops of 0 counts as one. A delay of 0.5, a duration of 2 and 3 loops give 6.5 seconds.
  return double(Delay) + double(Duration) * std::max(1, Loops);
}

bool TweenCore::IsActive() const {
  if (Killed) return false;
  // A nested tween's own Complete does not count here, and a parent that no longer exists makes it
  // inactive.
  if (Nested) {
    auto p = Parent.lock();
    return p && p->IsActive();
  }
  return !Complete;
}

double TweenCore::Played() const {
  double t = std::max(0.0, Elapsed - double(Delay));
  return std::min(t, FullDuration() - double(Delay));
}

int TweenCore::CompletedLoops() const {
  if (!Started) return 0;
  if (Complete) return IsEndless() ? Loop + 1 : std::max(1, Loops);
  return Loop;
}

float TweenCore::EaseAt(float fraction) const {
  return CustomEaseParams ? Easing::Evaluate(EaseType, fraction, EaseParam, EasePeriod)
                            : Easing::Evaluate(EaseType, fraction);
}

// ---- callbacks -------------------------------------------------------------------------------

bool TweenCore::CheckLink() {
  if (Link.Alive()) return true;
  Killed = true;
  return false;
}

bool TweenCore::Fire(std::function<void()>& callback) {
  if (!callback) return !Killed;
  if (!CheckLink()) return false;
  // Run a moved-out copy: the callback may replace itself (or clear the tween's callbacks).
  std::function<void()> f = std::move(callback);
  // A moved-from std::function has an unspecified state. Emptying it makes the test after the call
  // reliable: a slot still empty gets the old callback back, a filled one keeps its replacement.
  callback = nullptr;
  f();
  if (!callback) callback = std::move(f);
  // The link is tested again because the callback itself may have destroyed the target.
  return !Killed && CheckLink();
}

// ---- time ------------------------------------------------------------------------------------

void TweenCore::Goto(double to, bool fire) {
  if (busy_ || Killed) return;
  if (!CheckLink()) return;
  busy_ = true;
  // A move to an earlier time is quiet even when `fire` is set.
  if (fire && to >= Elapsed) Forward(to);
  else Position(to);
  busy_ = false;
  if (pending_complete_ && !Killed) {
    pending_complete_ = false;
    CompleteNow();
  }
}

void TweenCore::Finish() {
  // Set before the callbacks run, so a top-level tween already reads as inactive inside
  // OnComplete.
  Complete = true;
  if (!Fire(OnComplete)) return;
  if (!Nested) Fire(OnKill);
}

void TweenCore::Forward(double to) {
  Elapsed = to;
  if (Complete) return;
  if (to + kTimeEpsilon < double(Delay)) return;
  if (!Started) {
    Started = true;
    Startup();
    if (!Fire(OnStart)) return;
  }
  // The epsilon test above lets `to` fall a hair short of the delay, which would make this
  // negative.
  const double t = std::max(0.0, to - double(Delay));
  const int n = IsEndless() ? INT_MAX : std::max(1, Loops);

  if (!(Duration > 0)) {
    // No time to pass: every loop is over at once (an endless one counts as one), and the tween
    // shows where its last loop ends.
    Loop = IsEndless() ? 0 : n - 1;
    Pos = 0;
    Entered = true;
    bool backward = LoopType == LoopType::YOYO && (Loop & 1);
    Render(1, backward, true, true);
    if (Killed) return;
    if (!Fire(OnUpdate)) return;
    if (!Fire(OnStepComplete)) return;
    Finish();
    return;
  }

  const double d = double(Duration);
  // From a fresh start with d = 0.5, three loops and t = 1.2, the passes play loop 0 to 0.5, loop
  // 1 to 0.5 and loop 2 to 0.2. That leaves steps at 2: one OnUpdate, then two OnStepComplete
  // calls.
  int steps = 0, passes = 0;
  bool finished = false;
  for (;;) {
    const bool backward = LoopType == LoopType::YOYO && (Loop & 1);
    const bool fresh = !Entered;
    if (fresh) {
      Entered = true;
      Pos = 0;
      if (Loop > 0 && LoopType == LoopType::RESTART) RewindLoop();
      if (Killed) return;
    }
    const double begin = double(Loop) * d;
    const bool at_end = t + kTimeEpsilon >= begin + d;
    // Pos as the lower bound keeps a forward move from stepping back inside the loop.
    const double target = at_end ? d : std::clamp(t - begin, Pos, d);
    if (target > Pos || fresh) {
      // A new loop also fires what lies on its first point, except where a yoyo turns: that
      // point ended the last loop and has fired already.
      Render(target / d, backward, true, fresh && !(Loop > 0 && LoopType == LoopType::YOYO));
      if (Killed) return;
      Pos = target;
    }
    if (!at_end) break;
    ++steps;
    if (Loop + 1 >= n) {
      finished = true;
      break;
    }
    ++Loop;
    Entered = false;
    Pos = 0;
    if (++passes >= kMaxLoopPassesPerUpdate) {
      // Skip to the loop that holds `t`; the loops in between pass unseen.
      double due = std::floor((t + kTimeEpsilon) / d);
      int due_loop = int(std::min(double(n - 1), due));
      if (due_loop > Loop) Loop = due_loop;
      // Far below zero, so the limit is not reached again right after the jump. With 1 ms loops
      // and t at 5 s, a first update goes from loop 1000 straight to loop 5000.
      passes = INT_MIN / 2;
    }
    // Exactly on the boundary: the next loop begins with the next update.
    if (t - double(Loop) * d <= kTimeEpsilon) break;
  }
  if (!Fire(OnUpdate)) return;
  if (OnStepComplete)
    for (int i = 0; i < steps; ++i)
      if (!Fire(OnStepComplete)) return;
  if (finished) Finish();
}

void TweenCore::Position(double to) {
  Elapsed = to;
  Complete = false;
  const double t = to - double(Delay);
  if (t <= kTimeEpsilon) {
    // At or before the start: back to the start values (once they were captured); the first loop
    // begins again with the next forward move.
    if (Started) Render(0, false, false, false);
    Loop = 0;
    Pos = 0;
    Entered = false;
    return;
  }
  if (!Started) {
    Started = true;
    Startup();
  }
  const int n = IsEndless() ? INT_MAX : std::max(1, Loops);
  if (!(Duration > 0)) {
    Loop = IsEndless() ? 0 : n - 1;
    Pos = 0;
    Complete = true;
  } else {
    const double d = double(Duration);
    if (!IsEndless() && t + kTimeEpsilon >= d * n) {
      Loop = n - 1;
      Pos = d;
      Complete = true;
    } else {
      // With d = 0.5 and t = 0.7 this gives loop 1 and Pos 0.2, so fraction 0.4, shown backward
      // for a yoyo. A time exactly on an inner boundary belongs to the next loop at Pos 0.
      Loop = int(std::min(double(n - 1), std::floor(t / d)));
      Pos = std::clamp(t - double(Loop) * d, 0.0, d);
    }
  }
  Entered = true;
  const double fraction = Duration > 0 ? Pos / double(Duration) : 1.0;
  Render(fraction, LoopType == LoopType::YOYO && (Loop & 1), false, false);
}

void TweenCore::CompleteNow() {
  if (Killed || Complete || Nested) return;
  if (busy_) {
    pending_complete_ = true;
    return;
  }
  // For an endless tween this is the end of the loop being played: delay 0.5, duration 2 and Loop
  // 3 give 8.5. The max below keeps the move forward, so that callbacks fire.
  double end = IsEndless() ? double(Delay) + (Loop + 1.0) * double(Duration) : FullDuration();
  Goto(std::max(end, Elapsed), true);
  if (!Killed && !Complete) {
    // An endless tween: its current loop ended above; it ends there.
    busy_ = true;
    Finish();
    busy_ = false;
  }
}

void TweenCore::Kill(bool with_complete) {
  if (Killed || Nested) return;
  if (with_complete && !Complete) {
    CompleteNow();
    return;
  }
  if (Complete) return;
  // Set before Fire, which does not look at Killed until the callback has run, so OnKill is still
  // called.
  Killed = true;
  Fire(OnKill);
}

void TweenCore::Restart(bool include_delay) {
  if (Killed || Nested) return;
  if (busy_) return;
  busy_ = true;
  // Started stays true, so replaying uses the start values captured before and does not fire
  // OnStart again.
  Position(include_delay ? 0.0 : double(Delay));
  busy_ = false;
  Complete = false;
  Playing = true;
}

}  // namespace engine::detail
