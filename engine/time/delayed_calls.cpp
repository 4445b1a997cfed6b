#include "engine/time/delayed_calls.h"

#include <algorithm>

#include "engine/scene/component.h"

namespace engine {

void DelayedCalls::Add(Component* target, std::string method, double at, float repeat) {
  calls_.push_back(Call{target->weak_from_this(), target, std::move(method), at, repeat, next_order_++});
}

void DelayedCalls::Cancel(const Component* target) {
  for (auto& c : calls_)
    if (c.raw == target) c.cancelled = true;
}

void DelayedCalls::Cancel(const Component* target, std::string_view method) {
  for (auto& c : calls_)
    if (c.raw == target && c.method == method) c.cancelled = true;
}

bool DelayedCalls::IsPending(const Component* target) const {
  for (auto& c : calls_)
    if (c.raw == target && !c.cancelled) return true;
  return false;
}

bool DelayedCalls::IsPending(const Component* target, std::string_view method) const {
  for (auto& c : calls_)
    if (c.raw == target && !c.cancelled && c.method == method) return true;
  return false;
}

void DelayedCalls::Tick(double now) {
  // Due calls in the order they fall due (then the order they were made); calls made while these
  // run wait for the next frame, and a call cancelled by an earlier one in this pass does not run.
  std::vector<std::pair<double, uint64_t>> due;
  for (const auto& c : calls_)
    if (!c.cancelled && c.at <= now) due.emplace_back(c.at, c.order);
  std::sort(due.begin(), due.end());
  for (const auto& [at, order] : due) {
    auto it = std::find_if(calls_.begin(), calls_.end(), [order = order](const Call& c) { return c.order == order; });
    if (it == calls_.end() || it->cancelled) continue;
    Call c = *it;
    it->cancelled = true;  // consumed; a repeat is added anew
    std::shared_ptr<Component> target = c.target.lock();
    if (!target || target->IsDestroyed()) continue;
    if (c.repeat > 0) {
      Call again = c;
      again.at = c.at + c.repeat;
      again.order = next_order_++;
      calls_.push_back(std::move(again));
    }
    target->CallMethod(c.method);
  }
  std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

}  // namespace engine
