// Internal: component look-ups for the interface's per-frame passes. Object::GetComponent casts
// every component it passes; layout and drawing ask for the same few types thousands of times a
// frame, so final types are matched by their TypeInfo, and interfaces remember per type whether
// a cast can succeed at all.
#pragma once

#include <unordered_map>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/type_info.h"

namespace engine {

// The first live component of exactly type T (a final class) on `o`.
template <class T>
T* FindExact(const Object& o) {
  static_assert(std::is_final_v<T>, "FindExact matches the exact type: T must be final");
  const TypeInfo* type = &T::StaticType();
  for (const auto& c : o.Components())
    if (&c->Type() == type && !c->IsDestroyed()) return static_cast<T*>(c.get());
  return nullptr;
}

// `c` as an I, or null; types that are not an I are told apart without a cast after the first.
template <class I>
I* As(Component* c) {
  static std::unordered_map<const TypeInfo*, bool> castable;
  const TypeInfo* type = &c->Type();
  auto it = castable.find(type);
  if (it != castable.end() && !it->second) return nullptr;
  I* out = dynamic_cast<I*>(c);
  if (it == castable.end()) castable.emplace(type, out != nullptr);
  return out;
}

// Every live component of `o` that is an I, in order.
template <class I, class F>
void ForEachAs(const Object& o, F f) {
  for (const auto& c : o.Components())
    if (!c->IsDestroyed())
      if (I* i = As<I>(c.get())) f(*i);
}

}  // namespace engine
