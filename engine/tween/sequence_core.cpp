#include "engine/tween/sequence_core.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine::detail {

bool SequenceCore::CanChange(const char* what) const {
  if (started || nested || killed || complete) {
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
  if (tween->killed || tween->complete || tween->started || tween->nested || tween->elapsed > 0) {
    Log::Warning("Sequence: a tween that has started, ended or is nested elsewhere cannot be added");
    return false;
  }
  for (const TweenCore* c = this; c;) {
    if (c == tween.get()) {
      Log::Warning("Sequence: a sequence cannot hold itself");
      return false;
    }
    auto p = c->parent.lock();
    c = p.get();
  }
  if (tween->IsEndless()) {
    Log::Warning("Sequence: an endless tween plays one loop inside a sequence");
    tween->loops = 1;
  }
  at = std::max(0.0, at);
  tween->nested = true;
  tween->parent = weak_from_this();
  Item item;
  item.at = at;
  item.length = tween->FullDuration();
  item.tween = tween;
  items_.push_back(std::move(item));
  duration = float(std::max(double(duration), at + items_.back().length));
  last_at_ = at;
  return true;
}

bool SequenceCore::InsertCallback(double at, std::function<void()> callback) {
  if (!CanChange("adding a callback")) return false;
  if (!callback) return false;
  Item item;
  item.at = std::max(0.0, at);
  item.callback = std::move(callback);
  items_.push_back(std::move(item));
  duration = float(std::max(double(duration), items_.back().at));
  return true;
}

bool SequenceCore::AppendInterval(double seconds) {
  if (!CanChange("adding an interval")) return false;
  if (seconds > 0) duration = float(double(duration) + seconds);
  return true;
}

void SequenceCore::Startup() {
  // In order of start; items starting together keep the order they were added in.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.at < b.at; });
}

void SequenceCore::Render(double fraction, bool backward, bool fire, bool loop_start) {
  double f = backward ? 1 - fraction : fraction;
  if (ease != Ease::LINEAR) f = EaseAt(float(f));
  double to = std::clamp(f * double(duration), 0.0, double(duration));
  Move(to, fire, loop_start);
}

void SequenceCore::Move(double to, bool fire, bool include_from) {
  const double from = p_;
  p_ = to;
  if (to >= from) {
    for (Item& it : items_) {
      if (it.at > to) break;
      if (it.tween) {
        if (it.tween->killed || it.at + it.length < from) continue;
        it.tween->Goto(std::min(to - it.at, it.length), fire);
      } else if (fire && (include_from ? it.at >= from : it.at > from)) {
        if (!Fire(it.callback)) return;
      }
      if (killed) return;
    }
  } else {
    for (size_t i = items_.size(); i-- > 0;) {
      Item& it = items_[i];
      if (it.at > from) continue;
      if (it.tween) {
        if (it.tween->killed || it.at + it.length < to) continue;
        it.tween->Goto(std::clamp(to - it.at, 0.0, it.length), false);
      } else if (fire && it.at >= to && (include_from ? it.at <= from : it.at < from)) {
        if (!Fire(it.callback)) return;
      }
      if (killed) return;
    }
  }
}

}  // namespace engine::detail
