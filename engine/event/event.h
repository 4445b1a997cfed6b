// Multicast callback lists.
//
//   Event<int> PanelShown;
//   auto h = PanelShown.Add([](int n) { ... });     // by handle
//   PanelShown.Add(this, &Hero::OnPanelShown);       // by (object, method); see below
//   PanelShown.Invoke(2);                            // subscribers in the order they subscribed
//   PanelShown.Remove(h);  PanelShown.Remove(this, &Hero::OnPanelShown);
//
// A callback may add or remove subscribers (itself included) while the list is being called: a
// subscriber removed during a call is not called afterwards in that call, and one added during a
// call is first called by the next one.
//
// Subscribers that can say when they are gone end their subscriptions with them. A type does so
// by a function `EventSubscriberLife EventLifeOf(const T*)` found by argument-dependent lookup
// (engine/scene declares one for every component): then both Add(this, &T::Method) and
// Add(this, lambda) stop calling once the subscriber is destroyed (also when it is destroyed
// during a call), and Count, Contains and Remove no longer see them.
//
//   PanelShown.Add(this, &Hud::OnPanelShown);          // in a component: ends with it
//   PanelShown.Add(this, [this](int n) { Show(n); });  // the same for a lambda capturing `this`
//
// Other subscribers (and plain lambdas) must remove themselves before they go.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using EventHandle = uint64_t;

// How an event sees that a subscriber is gone: `storage` expires when the subscriber's memory is
// released, and `gone` (given the locked storage) says whether it was destroyed before that.
// Empty: the subscriber is not watched.
struct EventSubscriberLife {
  std::weak_ptr<const void> Storage{};
  bool (*Gone)(const void* subscriber) = nullptr;
};

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  EventHandle Add(Callback fn) { return AddEntry(std::move(fn), nullptr, {}, {}); }

  // By (object, method); ends with the object when its type says when it is gone (see above).
  template <class T>
  EventHandle Add(T* object, void (T::*method)(Args...)) {
    return AddEntry([object, method](Args... a) { (object->*method)(a...); }, object, MethodKey(method),
                    LifeOf(object));
  }

  // A callback owned by `owner`: ends with it the same way, and RemoveAll(owner) removes it.
  template <class T>
  EventHandle Add(T* owner, Callback fn) {
    return AddEntry(std::move(fn), owner, {}, LifeOf(owner));
  }

  bool Remove(EventHandle handle) {
    for (auto& e : entries_)
      if (Live(*e) && e->Handle == handle) return Kill(e);
    return false;
  }

  // Removes the first subscription of this (object, method) pair.
  template <class T>
  bool Remove(T* object, void (T::*method)(Args...)) {
    auto key = MethodKey(method);
    for (auto& e : entries_)
      if (Live(*e) && e->Object == object && e->Method == key) return Kill(e);
    return false;
  }

  // Removes every subscription made with this object.
  void RemoveAll(const void* object) {
    for (auto& e : entries_)
      if (e->Object == object) e->Alive = false;
    if (depth_ == 0) Compact();
  }

  // Safe inside a call: the subscribers not yet called are skipped, and the list is emptied
  // when the outermost call ends.
  void Clear() {
    for (auto& e : entries_) e->Alive = false;
    if (depth_ == 0) Compact();
  }

  size_t Count() const {
    size_t n = 0;
    for (auto& e : entries_) n += Live(*e) ? 1 : 0;
    return n;
  }
  bool Empty() const { return Count() == 0; }

  template <class T>
  bool Contains(T* object, void (T::*method)(Args...)) const {
    auto key = MethodKey(method);
    for (auto& e : entries_)
      if (Live(*e) && e->Object == object && e->Method == key) return true;
    return false;
  }

  void Invoke(Args... args) {
    ++depth_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      std::shared_ptr<Entry> e = entries_[i];  // kept alive while it runs, even if removed
      if (!e->Alive) continue;
      if (!e->Life.Gone) {
        e->Fn(args...);
        continue;
      }
      // The subscriber's memory is held while its callback runs (it may destroy itself).
      std::shared_ptr<const void> subscriber = e->Life.Storage.lock();
      if (!subscriber || e->Life.Gone(subscriber.get())) {
        e->Alive = false;
        continue;
      }
      e->Fn(args...);
    }
    if (--depth_ == 0) Compact();
  }
  void operator()(Args... args) { Invoke(args...); }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    Callback Fn{};
    const void* Object = nullptr;
    Key Method{};
    EventHandle Handle = 0;
    bool Alive = false;
    EventSubscriberLife Life{};
  };

  template <class T>
  static EventSubscriberLife LifeOf(T* subscriber) {
    if constexpr (requires { { EventLifeOf(subscriber) } -> std::same_as<EventSubscriberLife>; })
      return subscriber ? EventLifeOf(subscriber) : EventSubscriberLife{};
    else
      return {};
  }

  // Not removed, and its subscriber (when watched) neither destroyed nor released.
  static bool Live(const Entry& e) {
    if (!e.Alive) return false;
    if (!e.Life.Gone) return true;
    std::shared_ptr<const void> s = e.Life.Storage.lock();
    return s && !e.Life.Gone(s.get());
  }

  template <class M>
  static Key MethodKey(M method) {
    static_assert(sizeof(M) <= sizeof(Key), "member function pointer too large");
    Key k{};
    std::memcpy(k.data(), &method, sizeof(M));
    return k;
  }

  EventHandle AddEntry(Callback fn, const void* object, Key method, EventSubscriberLife life) {
    EventHandle h = ++next_handle_;
    // Subscribers that went without removing themselves leave entries behind until a call; a
    // list that is seldom called drops them as it grows.
    if (depth_ == 0 && entries_.size() >= sweep_at_) {
      std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !Live(*e); });
      sweep_at_ = std::max<size_t>(kFirstSweep, 2 * entries_.size());
    }
    entries_.push_back(std::make_shared<Entry>(Entry{std::move(fn), object, method, h, true, std::move(life)}));
    return h;
  }

  bool Kill(std::shared_ptr<Entry>& e) {
    e->Alive = false;
    if (depth_ == 0) Compact();
    return true;
  }

  void Compact() {
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !e->Alive; });
  }

  static constexpr size_t kFirstSweep = 16;
  std::vector<std::shared_ptr<Entry>> entries_;
  EventHandle next_handle_ = 0;
  int depth_ = 0;
  size_t sweep_at_ = kFirstSweep;
};

}  // namespace engine
