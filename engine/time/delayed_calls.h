// Delayed calls of component methods by name (Component::Invoke and friends), in scaled time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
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
  void Clear() { calls_.clear(); }

 private:
  struct Call {
    std::weak_ptr<Component> target;
    const Component* raw;
    std::string method;
    double at;
    float repeat;
    uint64_t order;
    bool cancelled = false;
  };
  std::vector<Call> calls_;
  uint64_t next_order_ = 0;
};

}  // namespace engine
