// Delayed calls of component methods by name (Component::Invoke and friends), in scaled time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

class DelayedCalls {
 public:
  void Add(Component* target, std::string method, double at, float repeat);
  void Cancel(const Component* target);
  void Cancel(const Component* target, std::string_view method);
  bool IsPending(const Component* target) const;
  bool IsPending(const Component* target, std::string_view method) const;
  // Calls every call due at `now` (scaled time), in the order they fall due.
  void Tick(double now);
  void Clear() {
    calls_.clear();
    targets_.clear();
  }

 private:
  struct Call {
    std::weak_ptr<Component> Target{};
    const Component* Raw = nullptr;
    std::string Method{};
    double At = 0;
    float Repeat = 0;
    uint64_t Order = 0;
    uint64_t Epoch = 0;  // the target's epoch when it was made
    bool Cancelled = false;
  };
  // Per target: how many of its calls are pending, and an epoch that cancelling all of them
  // moves on (every call of an older epoch is dead). Cancelling a component's calls, which every
  // destruction does, so costs nothing whatever the number of pending calls.
  struct Target {
    size_t Pending = 0;
    uint64_t Epoch = 0;
  };
  bool Live(const Call& c) const;
  void Drop(Call& c);
  std::vector<Call> calls_;
  std::unordered_map<const Component*, Target> targets_;
  std::vector<size_t> due_;  // scratch of Tick
  bool sweep_ = false;       // calls were cancelled wholesale since the last clean-up
  uint64_t next_order_ = 0;
};

}  // namespace engine
