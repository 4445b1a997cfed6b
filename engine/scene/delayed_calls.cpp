#include "engine/scene/delayed_calls.h"

#include <algorithm>
#include <tuple>

#include "engine/scene/component.h"

namespace engine {

void DelayedCalls::Add(Component* target, std::string method, double at, float repeat) {
  Target& t = targets_[target];
  ++t.Pending;
  calls_.push_back(Call{target->weak_from_this(), target, std::move(method), at, repeat, next_order_++, t.Epoch});
}

bool DelayedCalls::Live(const Call& c) const {
  if (c.Cancelled) return false;
  auto it = targets_.find(c.Raw);
  return it != targets_.end() && it->second.Epoch == c.Epoch;
}

void DelayedCalls::Drop(Call& c) {
  c.Cancelled = true;
  auto it = targets_.find(c.Raw);
  if (it != targets_.end() && it->second.Pending > 0) --it->second.Pending;
}

void DelayedCalls::Cancel(const Component* target) {
  auto it = targets_.find(target);
  if (it == targets_.end() || it->second.Pending == 0) return;
  ++it->second.Epoch;
  it->second.Pending = 0;
  sweep_ = true;
}

void DelayedCalls::Cancel(const Component* target, std::string_view method) {
  if (!IsPending(target)) return;
  for (auto& c : calls_)
    if (c.Raw == target && c.Method == method && Live(c)) Drop(c);
}

bool DelayedCalls::IsPending(const Component* target) const {
  auto it = targets_.find(target);
  return it != targets_.end() && it->second.Pending > 0;
}

bool DelayedCalls::IsPending(const Component* target, std::string_view method) const {
  if (!IsPending(target)) return false;
  for (auto& c : calls_)
    if (c.Raw == target && c.Method == method && Live(c)) return true;
  return false;
}

void DelayedCalls::Tick(double now) {
  // Due calls in the order they fall due (then the order they were made); calls made while these
  // run wait for the next frame, and a call cancelled by an earlier one in this pass does not run.
  // The list only grows while the calls run, so the indices stay good.
  due_.clear();
  for (size_t i = 0; i < calls_.size(); ++i)
    if (!calls_[i].Cancelled && calls_[i].At <= now) due_.push_back(i);
  std::sort(due_.begin(), due_.end(), [this](size_t a, size_t b) {
    return std::tie(calls_[a].At, calls_[a].Order) < std::tie(calls_[b].At, calls_[b].Order);
  });
  const bool consumed = !due_.empty();
  for (size_t i : due_) {
    if (i >= calls_.size() || !Live(calls_[i])) continue;
    Drop(calls_[i]);  // consumed; a repeat is added anew
    std::shared_ptr<Component> target = calls_[i].Target.lock();
    if (!target || target->IsDestroyed()) continue;
    std::string method = calls_[i].Method;
    if (calls_[i].Repeat > 0) Add(target.get(), method, calls_[i].At + calls_[i].Repeat, calls_[i].Repeat);
    // Invoke checked that the type has the method, and a type's methods never change.
    (void)target->CallMethod(method);
  }
  if (consumed || sweep_) {
    std::erase_if(calls_, [this](const Call& c) { return !Live(c); });
    std::erase_if(targets_, [](const auto& entry) { return entry.second.Pending == 0; });
    sweep_ = false;
  }
}

}  // namespace engine
