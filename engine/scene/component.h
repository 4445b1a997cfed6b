// Components: the behaviour attached to scene objects.
//
// The engine calls a component's messages in this order (all optional overrides):
//   Awake        once, when the component exists on an active object (at creation, or when its
//                object is first activated), even when the component itself is disabled;
//   OnEnable     each time it becomes enabled on an active object (right after Awake the first time);
//   Start        once, before its first Update;
//   FixedUpdate  every physics step; Update every frame; LateUpdate after every Update;
//   OnDisable    each time it stops being enabled-and-active, and before OnDestroy;
//   OnDestroy    when destroyed, if Awake ran.
// Deactivating the object stops the component's routines; disabling the component does not.
// Destroying it stops its routines and its delayed calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/ref.h"
#include "engine/scene/type_info.h"

namespace engine {

class Object;
class Transform;
class Collider;
struct Collision;

template <class T>
class TypeBuilder;

// The state the frame's loops read for every component, every frame (see engine/scene/lifecycle.h).
// It is the first base of Component, so it sits right after the vtable pointer: the first 16 bytes
// of a component, which never straddle a cache line, hold everything a visit reads, wherever the
// allocator happens to place the component.
class ComponentState {
 protected:
  // The frame messages its type overrides (TypeInfo::HasFixedUpdate and the others), copied when
  // it joins a scene: a component without them costs the loops one read, not a call to Type().
  enum FrameMessage : uint8_t { FIXED_UPDATE = 1, UPDATE = 2, LATE_UPDATE = 4 };
  uint8_t frame_messages_ = 0;
  bool enabled_ = true;
  bool enabled_state_ = false;  // OnEnable was called and OnDisable not since
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool destroy_pending_ = false;
};

class Component : private ComponentState, public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  virtual const TypeInfo& Type() const = 0;

  Object& GetObject() const { return *object_; }
  Transform& GetTransform() const;
  const std::string& Name() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return enabled_state_; }
  bool IsDestroyed() const { return destroyed_; }

  // Routines (see engine/routine/routine.h).
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Delayed calls of methods registered by name, in scaled time.
  void Invoke(std::string_view method, float seconds);
  void InvokeRepeating(std::string_view method, float seconds, float repeat_rate);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view method) const;
  // Calls the method registered under `name` now; false when this type has none.
  [[nodiscard]] bool CallMethod(std::string_view name);

  // Messages from the engine.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}

 private:
  friend class Object;
  friend class Scene;
  friend class Lifecycle;
  Object* object_ = nullptr;
  size_t scene_slot_ = size_t(-1);  // index in its scene's list of components
};

// Events end the subscriptions a component made (Event::Add(this, &T::Method), or a lambda with
// `this` as its owner) once the component is destroyed: found by the events themselves.
EventSubscriberLife EventLifeOf(const Component* component);

}  // namespace engine

// Declares the component type inside its class. See type_info.h.
#define BRANNOC_COMPONENT(T)                                          \
  friend class ::engine::TypeBuilder<T>;                              \
                                                                      \
 public:                                                              \
  static const ::engine::TypeInfo& StaticType();                      \
  const ::engine::TypeInfo& Type() const override { return StaticType(); } \
                                                                      \
 private:

// Registers the type, its fields and its methods; write it in the type's .cpp file, inside the
// type's namespace, followed by the body of the registration: { r.Field(...); ... }
#define BRANNOC_REGISTER_COMPONENT(T)                                                  \
  static void BrannocDescribe_##T(::engine::TypeBuilder<T>& r);                        \
  const ::engine::TypeInfo& T::StaticType() {                                          \
    static const ::engine::TypeInfo& info = ::engine::TypeBuilder<T>::Register(#T, &BrannocDescribe_##T); \
    return info;                                                                       \
  }                                                                                    \
  [[maybe_unused]] static const bool brannoc_registered_##T = (T::StaticType(), true); \
  static void BrannocDescribe_##T([[maybe_unused]] ::engine::TypeBuilder<T>& r)
