// Weak references to scene objects, components and transforms.
//
//   Ref<Hero> hero = someHero;        // does not keep it alive
//   if (Hero* h = hero.Get()) h->Jump();
//   if (hero) ...                     // false once the target is destroyed
//
// A reference reads as empty from the moment its target is destroyed (also with
// DestroyImmediate), so cross-object references are always tested before use.
#pragma once

#include <memory>
#include <type_traits>

namespace engine {

class Object;
class Component;
class Transform;

namespace detail {
template <class T>
std::shared_ptr<T> SharedOf(T* t);
template <class T>
bool IsDead(const T* t);
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {
    if (target) ptr_ = detail::SharedOf(target);
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  T* Get() const {
    std::shared_ptr<T> s = ptr_.lock();
    if (!s || detail::IsDead(s.get())) return nullptr;
    return s.get();
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { ptr_.reset(); }
  // True when the reference was set to a target and that target is gone.
  bool Expired() const { return !Get() && !IsUnset(); }
  bool IsUnset() const {
    using W = std::weak_ptr<T>;
    return !ptr_.owner_before(W{}) && !W{}.owner_before(ptr_);
  }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }

 private:
  std::weak_ptr<T> ptr_;
};

}  // namespace engine
