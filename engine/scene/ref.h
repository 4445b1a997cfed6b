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
// The helpers are defined here, with the declaration of Ref, and not next to Object: a file that
// uses a Ref<SomeComponent> without including engine/scene/object.h would otherwise see only a
// declaration, and an optimised build (which inlines the copies other files emit) fails to link.
// They name Component and Object through a type that depends on T, so that these may still be
// incomplete here; T itself must be complete where a Ref<T> is used.
template <class T, class U>
struct DependentOn {
  using type = U;
};

template <class T>
std::shared_ptr<T> SharedOf(T* t) {
  using C = typename DependentOn<T, Component>::type;
  using O = typename DependentOn<T, Object>::type;
  if constexpr (std::is_base_of_v<C, T>) {
    return std::static_pointer_cast<T>(static_cast<C*>(t)->shared_from_this());
  } else if constexpr (std::is_same_v<T, O>) {
    return t->shared_from_this();
  } else {
    static_assert(std::is_same_v<T, typename DependentOn<T, Transform>::type>,
                  "Ref<> targets objects, components and transforms");
    // Aliases the owning object's control block: the transform lives inside its object.
    return std::shared_ptr<T>(t->GetObject().shared_from_this(), t);
  }
}

template <class T>
bool IsDead(const T* t) {
  using C = typename DependentOn<T, Component>::type;
  using O = typename DependentOn<T, Object>::type;
  if constexpr (std::is_base_of_v<C, T>) {
    return static_cast<const C*>(t)->IsDestroyed();
  } else if constexpr (std::is_same_v<T, O>) {
    return t->IsDestroyed();
  } else {
    return t->GetObject().IsDestroyed();
  }
}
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
  // True once nothing owns the target any more (or nothing was set): one atomic read, no lock.
  // For a per-frame liveness test beside a raw pointer kept by the caller.
  bool Released() const { return ptr_.expired(); }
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
