/*
 * Keeps a list of tweens and callbacks with their start times and plays it by moving one position
 * along it. Building calls add items and stretch Duration to cover them, until the sequence starts
 * or is nested. Startup then sorts the items, which Move depends on. Render turns a loop fraction
 * into a position, and Move brings the items between the old and new position up to date.
 */
#include "engine/tween/sequence_core.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine::detail {

bool SequenceCore::CanChange(const char* what) const {
  if (Started || Nested || Killed || Complete) {
    Log::Warning(std::string("Sequence: ") + what +
                 " ignored: a sequence can only be built before it starts and before it is nested");
    return false;
  }
  return true;
}

bool SequenceCore::Insert(double at, const std::shared_ptr<TweenCore>& tween) {
  if (!CanChange("adding a tween")) return false;
  if (!tween) {
    Log::Warning("Sequence: adding an empty tween handle ignored");
    return false;
  }
  if (tween->Killed || tween->Complete || tween->Started || tween->Nested || tween->Elapsed > 0) {
    Log::Warning("Sequence: a tween that has started, ended or is nested elsewhere cannot be added");
    return false;
  }
  // Climbs the Parent links from this sequence; an item owns its tween, so a sequence placed
  // inside itself would keep itself alive.
  for (const TweenCore* c = this; c;) {
    if (c == tween.get()) {
      Log::Warning("Sequence: a sequence cannot hold itself");
      return false;
    }
    auto p = c->Parent.lock();
    c = p.get();
  }
  // Must come before the length is taken below, because an endless tween has no finite end to
  // place on the time line.
  if (tween->IsEndless()) {
    Log::Warning("Sequence: an endless tween plays one loop inside a sequence");
    tween->Loops = 1;
  }
  // With 0.0 as the first argument, a NaN time becomes 0 just as a negative one does.
  at = std::max(0.0, at);
  tween->Nested = true;
  tween->Parent = weak_from_this();
  Item item;
  item.At = at;
  // Taken once; it stays valid because the handle's loop setter refuses nested tweens.
  item.Length = tween->FullDuration();
  item.Tween = tween;
  items_.push_back(std::move(item));
  Duration = float(std::max(double(Duration), at + items_.back().Length));
  // Only tweens move this mark, so a Join after a gap or a callback still starts with the last
  // tween added.
  last_at_ = at;
  return true;
}

bool SequenceCore::InsertCallback(double at, std::function<void()> callback) {
  if (!CanChange("adding a callback")) return false;
  if (!callback) return false;
  Item item;
  item.At = std::max(0.0, at);
  item.Callback = std::move(callback);
  items_.push_back(std::move(item));
  Duration = float(std::max(double(Duration), items_.back().At));
  return true;
}

bool SequenceCore::AppendInterval(double seconds) {
  if (!CanChange("adding an interval")) return false;
  if (seconds > 0) Duration = float(double(Duration) + seconds);
  return true;
}

void SequenceCore::Startup() {
  // In order of start; items starting together keep the order they were added in.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.At < b.At; });
}

// The mirror comes before the ease, so the way back retraces the same curve. With Duration 4,
// linear, a backward fraction of 0.25 gives 0.75 and position 3. The clamp holds eases that
// overshoot inside the time line.
void SequenceCore::Render(double fraction, bool backward, bool fire, bool loop_start) {
  double f = backward ? 1 - fraction : fraction;
  if (EaseType != Ease::LINEAR) f = EaseAt(float(f));
  double to = std::clamp(f * double(Duration), 0.0, double(Duration));
  Move(to, fire, loop_start);
}

void SequenceCore::Move(double to, bool fire, bool include_from) {
  const double from = p_;
  // Set before any callback runs, so the next move starts from here even if this walk stops early.
  p_ = to;
  if (to >= from) {
    for (Item& it : items_) {
      if (it.At > to) break;
      if (it.Tween) {
        // Going from 2 to 3, a tween over 0..1 is skipped, while one over 1..2.5 is sent to its
        // end, 1.5.
        if (it.Tween->Killed || it.At + it.Length < from) continue;
        it.Tween->Goto(std::min(to - it.At, it.Length), fire);
      } else if (fire && (include_from ? it.At >= from : it.At > from)) {
        if (!Fire(it.Callback)) return;
      }
      if (Killed) return;
    }
  } else {
    // Last to first, so where several tweens set one property the earliest has the final word.
    for (size_t i = items_.size(); i-- > 0;) {
      Item& it = items_[i];
      if (it.At > from) continue;
      if (it.Tween) {
        if (it.Tween->Killed || it.At + it.Length < to) continue;
        it.Tween->Goto(std::clamp(to - it.At, 0.0, it.Length), false);
      } else if (fire && it.At >= to && (include_from ? it.At <= from : it.At < from)) {
        if (!Fire(it.Callback)) return;
      }
      if (Killed) return;
    }
  }
}

}  // namespace engine::detail
