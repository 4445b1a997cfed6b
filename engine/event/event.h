// Multicast callback lists.
//
//   Event<int> PanelShown;
//   auto h = PanelShown.Add([](int n) { ... });     // by handle
//   PanelShown.Add(this, &Hero::OnPanelShown);       // by (object, method)
//   PanelShown.Invoke(2);                            // subscribers in the order they subscribed
//   PanelShown.Remove(h);  PanelShown.Remove(this, &Hero::OnPanelShown);
//
// A callback may add or remove subscribers (itself included) while the list is being called: a
// subscriber removed during a call is not called afterwards in that call, and one added during a
// call is first called by the next one.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using EventHandle = uint64_t;

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  EventHandle Add(Callback fn) { return AddEntry(std::move(fn), nullptr, {}); }

  template <class T>
  EventHandle Add(T* object, void (T::*method)(Args...)) {
    return AddEntry([object, method](Args... a) { (object->*method)(a...); }, object, MethodKey(method));
  }

  bool Remove(EventHandle handle) {
    for (auto& e : entries_)
      if (e->alive && e->handle == handle) return Kill(e);
    return false;
  }

  // Removes the first subscription of this (object, method) pair.
  template <class T>
  bool Remove(T* object, void (T::*method)(Args...)) {
    auto key = MethodKey(method);
    for (auto& e : entries_)
      if (e->alive && e->object == object && e->method == key) return Kill(e);
    return false;
  }

  // Removes every subscription made with this object.
  void RemoveAll(const void* object) {
    for (auto& e : entries_)
      if (e->object == object) e->alive = false;
    if (depth_ == 0) Compact();
  }

  // Safe inside a call: the subscribers not yet called are skipped, and the list is emptied
  // when the outermost call ends.
  void Clear() {
    for (auto& e : entries_) e->alive = false;
    if (depth_ == 0) Compact();
  }

  size_t Count() const {
    size_t n = 0;
    for (auto& e : entries_) n += e->alive ? 1 : 0;
    return n;
  }
  bool Empty() const { return Count() == 0; }

  template <class T>
  bool Contains(T* object, void (T::*method)(Args...)) const {
    auto key = MethodKey(method);
    for (auto& e : entries_)
      if (e->alive && e->object == object && e->method == key) return true;
    return false;
  }

  void Invoke(Args... args) {
    ++depth_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      std::shared_ptr<Entry> e = entries_[i];  // kept alive while it runs, even if removed
      if (e->alive) e->fn(args...);
    }
    if (--depth_ == 0) Compact();
  }
  void operator()(Args... args) { Invoke(args...); }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    Callback fn;
    const void* object;
    Key method;
    EventHandle handle;
    bool alive;
  };

  template <class M>
  static Key MethodKey(M method) {
    static_assert(sizeof(M) <= sizeof(Key), "member function pointer too large");
    Key k{};
    std::memcpy(k.data(), &method, sizeof(M));
    return k;
  }

  EventHandle AddEntry(Callback fn, const void* object, Key method) {
    EventHandle h = ++next_handle_;
    entries_.push_back(std::make_shared<Entry>(Entry{std::move(fn), object, method, h, true}));
    return h;
  }

  bool Kill(std::shared_ptr<Entry>& e) {
    e->alive = false;
    if (depth_ == 0) Compact();
    return true;
  }

  void Compact() {
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !e->alive; });
  }

  std::vector<std::shared_ptr<Entry>> entries_;
  EventHandle next_handle_ = 0;
  int depth_ = 0;
};

}  // namespace engine
