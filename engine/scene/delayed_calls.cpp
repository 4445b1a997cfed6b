#include "engine/scene/delayed_calls.h"

#include <algorithm>
#include <tuple>

#include "engine/scene/component.h"

namespace engine {

void DelayedCalls::Add(Component* target, std::string method, double at, float repeat) {
  Target& t = targets_[target];
  ++t.pending;
  calls_.push_back(Call{target->weak_from_this(), target, std::move(method), at, repeat, next_order_++, t.epoch});
}

bool DelayedCalls::Live(const Call& c) const {
  if (c.cancelled) return false;
  auto it = targets_.find(c.raw);
  return it != targets_.end() && it->second.epoch == c.epoch;
}

void DelayedCalls::Drop(Call& c) {
  c.cancelled = true;
  auto it = targets_.find(c.raw);
  if (it != targets_.end() && it->second.pending > 0) --it->second.pending;
}

void DelayedCalls::Cancel(const Component* target) {
  auto it = targets_.find(target);
  if (it == targets_.end() || it->second.pending == 0) return;
  ++it->second.epoch;
  it->second.pending = 0;
  sweep_ = true;
}

void DelayedCalls::Cancel(const Component* target, std::string_view method) {
  if (!IsPending(target)) return;
  for (auto& c : calls_)
    if (c.raw == target && c.method == method && Live(c)) Drop(c);
}

bool DelayedCalls::IsPending(const Component* target) const {
  auto it = targets_.find(target);
  return it != targets_.end() && it->second.pending > 0;
}

bool DelayedCalls::IsPending(const Component* target, std::string_view method) const {
  if (!IsPending(target)) return false;
  for (auto& c : calls_)
    if (c.raw == target && c.method == method && Live(c)) return true;
  return false;
}

void DelayedCalls::Tick(double now) {
  // Due calls in the order they fall due (then the order they were made); calls made while these
  // run wait for the next frame, and a call cancelled by an earlier one in this pass does not run.
  // The list only grows while the calls run, so the indices stay good.
  due_.clear();
  for (size_t i = 0; i < calls_.size(); ++i)
    if (!calls_[i].cancelled && calls_[i].at <= now) due_.push_back(i);
  std::sort(due_.begin(), due_.end(), [this](size_t a, size_t b) {
    return std::tie(calls_[a].at, calls_[a].order) < std::tie(calls_[b].at, calls_[b].order);
  });
  const bool consumed = !due_.empty();
  for (size_t i : due_) {
    if (i >= calls_.size() || !Live(calls_[i])) continue;
    Drop(calls_[i]);  // consumed; a repeat is added anew
    std::shared_ptr<Component> target = calls_[i].target.lock();
    if (!target || target->IsDestroyed()) continue;
    std::string method = calls_[i].method;
    if (calls_[i].repeat > 0) Add(target.get(), method, calls_[i].at + calls_[i].repeat, calls_[i].repeat);
    // Invoke checked that the type has the method, and a type's methods never change.
    (void)target->CallMethod(method);
  }
  if (consumed || sweep_) {
    std::erase_if(calls_, [this](const Call& c) { return !Live(c); });
    std::erase_if(targets_, [](const auto& entry) { return entry.second.pending == 0; });
    sweep_ = false;
  }
}

}  // namespace engine
