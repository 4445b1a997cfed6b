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
  if (!has_object_) {
    has_object_ = true;
    object_ = object;
    return;
  }
  if (Holds(object_, more_ ? &more_->objects : nullptr, object)) return;
  if (!more_) more_ = std::make_unique<More>();
  more_->objects.emplace_back(object);
}

void TweenLink::Add(Component* component) {
  if (!component) return;
  if (!has_component_) {
    has_component_ = true;
    component_ = component;
    return;
  }
  if (Holds(component_, more_ ? &more_->components : nullptr, component)) return;
  if (!more_) more_ = std::make_unique<More>();
  more_->components.emplace_back(component);
}

void TweenLink::Add(Transform* transform) { Add(transform ? &transform->GetObject() : nullptr); }

bool TweenLink::TiesAlive() const {
  if (has_object_ && !object_) return false;
  if (has_component_ && !component_) return false;
  if (more_) {
    for (const Ref<Object>& r : more_->objects)
      if (!r) return false;
    for (const Ref<Component>& r : more_->components)
      if (!r) return false;
  }
  return true;
}

// ---- queries ---------------------------------------------------------------------------------

double TweenCore::FullDuration() const {
  if (IsEndless()) return std::numeric_limits<double>::infinity();
  return double(delay) + double(duration) * std::max(1, loops);
}

bool TweenCore::IsActive() const {
  if (killed) return false;
  if (nested) {
    auto p = parent.lock();
    return p && p->IsActive();
  }
  return !complete;
}

double TweenCore::Played() const {
  double t = std::max(0.0, elapsed - double(delay));
  return std::min(t, FullDuration() - double(delay));
}

int TweenCore::CompletedLoops() const {
  if (!started) return 0;
  if (complete) return IsEndless() ? loop + 1 : std::max(1, loops);
  return loop;
}

float TweenCore::EaseAt(float fraction) const {
  return custom_ease_params ? Easing::Evaluate(ease, fraction, ease_param, ease_period)
                            : Easing::Evaluate(ease, fraction);
}

// ---- callbacks -------------------------------------------------------------------------------

bool TweenCore::CheckLink() {
  if (link.Alive()) return true;
  killed = true;
  return false;
}

bool TweenCore::Fire(std::function<void()>& callback) {
  if (!callback) return !killed;
  if (!CheckLink()) return false;
  // Run a moved-out copy: the callback may replace itself (or clear the tween's callbacks).
  std::function<void()> f = std::move(callback);
  callback = nullptr;
  f();
  if (!callback) callback = std::move(f);
  return !killed && CheckLink();
}

// ---- time ------------------------------------------------------------------------------------

void TweenCore::Goto(double to, bool fire) {
  if (busy_ || killed) return;
  if (!CheckLink()) return;
  busy_ = true;
  if (fire && to >= elapsed) Forward(to);
  else Position(to);
  busy_ = false;
  if (pending_complete_ && !killed) {
    pending_complete_ = false;
    CompleteNow();
  }
}

void TweenCore::Finish() {
  complete = true;
  if (!Fire(on_complete)) return;
  if (!nested) Fire(on_kill);
}

void TweenCore::Forward(double to) {
  elapsed = to;
  if (complete) return;
  if (to + kTimeEpsilon < double(delay)) return;
  if (!started) {
    started = true;
    Startup();
    if (!Fire(on_start)) return;
  }
  const double t = std::max(0.0, to - double(delay));
  const int n = IsEndless() ? INT_MAX : std::max(1, loops);

  if (!(duration > 0)) {
    // No time to pass: every loop is over at once (an endless one counts as one), and the tween
    // shows where its last loop ends.
    loop = IsEndless() ? 0 : n - 1;
    pos = 0;
    entered = true;
    bool backward = loop_type == LoopType::YOYO && (loop & 1);
    Render(1, backward, true, true);
    if (killed) return;
    if (!Fire(on_update)) return;
    if (!Fire(on_step_complete)) return;
    Finish();
    return;
  }

  const double d = double(duration);
  int steps = 0, passes = 0;
  bool finished = false;
  for (;;) {
    const bool backward = loop_type == LoopType::YOYO && (loop & 1);
    const bool fresh = !entered;
    if (fresh) {
      entered = true;
      pos = 0;
      if (loop > 0 && loop_type == LoopType::RESTART) RewindLoop();
      if (killed) return;
    }
    const double begin = double(loop) * d;
    const bool at_end = t + kTimeEpsilon >= begin + d;
    const double target = at_end ? d : std::clamp(t - begin, pos, d);
    if (target > pos || fresh) {
      // A new loop also fires what lies on its first point, except where a yoyo turns: that
      // point ended the last loop and has fired already.
      Render(target / d, backward, true, fresh && !(loop > 0 && loop_type == LoopType::YOYO));
      if (killed) return;
      pos = target;
    }
    if (!at_end) break;
    ++steps;
    if (loop + 1 >= n) {
      finished = true;
      break;
    }
    ++loop;
    entered = false;
    pos = 0;
    if (++passes >= kMaxLoopPassesPerUpdate) {
      // Skip to the loop that holds `t`; the loops in between pass unseen.
      double due = std::floor((t + kTimeEpsilon) / d);
      int due_loop = int(std::min(double(n - 1), due));
      if (due_loop > loop) loop = due_loop;
      passes = INT_MIN / 2;
    }
    // Exactly on the boundary: the next loop begins with the next update.
    if (t - double(loop) * d <= kTimeEpsilon) break;
  }
  if (!Fire(on_update)) return;
  if (on_step_complete)
    for (int i = 0; i < steps; ++i)
      if (!Fire(on_step_complete)) return;
  if (finished) Finish();
}

void TweenCore::Position(double to) {
  elapsed = to;
  complete = false;
  const double t = to - double(delay);
  if (t <= kTimeEpsilon) {
    // At or before the start: back to the start values (once they were captured); the first loop
    // begins again with the next forward move.
    if (started) Render(0, false, false, false);
    loop = 0;
    pos = 0;
    entered = false;
    return;
  }
  if (!started) {
    started = true;
    Startup();
  }
  const int n = IsEndless() ? INT_MAX : std::max(1, loops);
  if (!(duration > 0)) {
    loop = IsEndless() ? 0 : n - 1;
    pos = 0;
    complete = true;
  } else {
    const double d = double(duration);
    if (!IsEndless() && t + kTimeEpsilon >= d * n) {
      loop = n - 1;
      pos = d;
      complete = true;
    } else {
      loop = int(std::min(double(n - 1), std::floor(t / d)));
      pos = std::clamp(t - double(loop) * d, 0.0, d);
    }
  }
  entered = true;
  const double fraction = duration > 0 ? pos / double(duration) : 1.0;
  Render(fraction, loop_type == LoopType::YOYO && (loop & 1), false, false);
}

void TweenCore::CompleteNow() {
  if (killed || complete || nested) return;
  if (busy_) {
    pending_complete_ = true;
    return;
  }
  double end = IsEndless() ? double(delay) + (loop + 1.0) * double(duration) : FullDuration();
  Goto(std::max(end, elapsed), true);
  if (!killed && !complete) {
    // An endless tween: its current loop ended above; it ends there.
    busy_ = true;
    Finish();
    busy_ = false;
  }
}

void TweenCore::Kill(bool with_complete) {
  if (killed || nested) return;
  if (with_complete && !complete) {
    CompleteNow();
    return;
  }
  if (complete) return;
  killed = true;
  Fire(on_kill);
}

void TweenCore::Restart(bool include_delay) {
  if (killed || nested) return;
  if (busy_) return;
  busy_ = true;
  Position(include_delay ? 0.0 : double(delay));
  busy_ = false;
  complete = false;
  playing = true;
}

}  // namespace engine::detail
