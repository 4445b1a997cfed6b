/*
 * Connects a component to the services that act for it: enabling goes through Lifecycle, while
 * routines and delayed calls go to the current SceneManager, filed under the component itself.
 * StartRoutine and InvokeRepeating check the component's state before handing anything over.
 * Delayed calls name their method as text, which is looked up through Type.
 */
#include "engine/scene/component.h"

#include "engine/core/log.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/object.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/time.h"

namespace engine {

Component::~Component() = default;

// Lets an event subscription watch the component without keeping it alive: the weak pointer shows
// when the storage is gone, and the function catches a component destroyed while its storage is
// still held.
EventSubscriberLife EventLifeOf(const Component* component) {
  std::weak_ptr<const Component> storage = component->weak_from_this();
  // Not yet owned by an object (inside its own constructor): nothing to watch.
  if (storage.expired()) return {};
  return {std::weak_ptr<const void>(storage),
          [](const void* c) { return static_cast<const Component*>(c)->IsDestroyed(); }};
}

Transform& Component::GetTransform() const { return object_->GetTransform(); }
const std::string& Component::Name() const { return object_->Name(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_ && !destroyed_) Lifecycle::Refresh(*this);
}

// The routine runs up to its first suspension before this returns, so it may have ended already.
// When refused, none of its body has run, because a Routine is created suspended.
RoutineHandle Component::StartRoutine(Routine routine) {
  if (object_ && object_->IsTemplate()) {
    // A template's components are data: a routine would outlive them when the template goes.
    Log::Error("Routine couldn't be started because the object '" + object_->Name() + "' is part of a template");
    return {};
  }
  if (destroyed_ || !object_ || !object_->ActiveInHierarchy()) {
    // Like a routine stopped by deactivation: it never runs on an inactive object.
    Log::Error("Routine couldn't be started because the object '" + (object_ ? object_->Name() : std::string()) +
               "' is inactive or destroyed");
    return {};
  }
  return RoutineHandle(SceneManager::Current().Routines().Start(this, std::move(routine)));
}

void Component::StopRoutine(const RoutineHandle& handle) {
  // Only the owner can stop a routine here; another component's handle is ignored, as is one whose
  // state is gone.
  if (auto s = handle.State().lock())
    if (s->Owner == this) s->Scheduler->Stop(s);
}

void Component::StopAllRoutines() { SceneManager::Current().Routines().StopAllOf(this); }

void Component::Invoke(std::string_view method, float seconds) { InvokeRepeating(method, seconds, 0); }

void Component::InvokeRepeating(std::string_view method, float seconds, float repeat_rate) {
  if (destroyed_) return;
  if (!object_ || object_->IsTemplate()) {
    Log::Error("Trying to Invoke method: " + Type().Name() + "." + std::string(method) +
               " couldn't be called because the component is not on a scene object");
    return;
  }
  // Looked up now, so a wrong name is reported at the call and not when the delay ends.
  if (!Type().FindMethod(method)) {
    Log::Error("Trying to Invoke method: " + Type().Name() + "." + std::string(method) + " couldn't be called.");
    return;
  }
  // Negative delays count as 0: at time 12.0, a delay of 1.5 gives 13.5 and -3 gives 12.0.
  SceneManager::Current().Delayed().Add(this, std::string(method), Time::TimeSinceStartPrecise() + std::max(0.0f, seconds),
                                   repeat_rate);
}

void Component::CancelInvoke() { SceneManager::Current().Delayed().Cancel(this); }
void Component::CancelInvoke(std::string_view method) { SceneManager::Current().Delayed().Cancel(this, method); }
bool Component::IsInvoking() const { return SceneManager::Current().Delayed().IsPending(this); }
bool Component::IsInvoking(std::string_view method) const { return SceneManager::Current().Delayed().IsPending(this, method); }

// An unknown name returns false without logging, leaving the caller to decide whether that
// matters.
bool Component::CallMethod(std::string_view name) {
  const auto* m = Type().FindMethod(name);
  if (!m) return false;
  (*m)(*this);
  return true;
}

}  // namespace engine
