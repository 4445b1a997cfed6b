// Internal: when components receive their messages, and how objects enter and leave scenes. Used
// by the scene, template and app code. Every rule of a component's life is kept in lifecycle.cpp:
//
//   Awake      once, when the component exists on an active object (at creation, or when its object
//              is first activated), even when the component itself is disabled.      Refresh
//   OnEnable   each time it becomes enabled on an active object; right after Awake the first
//              time.                                                                 Refresh
//   Start      once, before its first Update, if it is enabled then (also for components made by
//              another's Start in the same frame).                                    StartPending
//   FixedUpdate, Update, LateUpdate   on started components that are enabled on an active object,
//              only for types that override them.                 SendFixedUpdate, SendUpdate, ...
//   OnDisable  each time it stops being enabled-and-active, and before OnDestroy.   Refresh, DestroyNow
//   OnDestroy  when destroyed, if Awake ran; children are destroyed before their parent. DestroyNow
//   Routines   deactivating the object stops them; disabling the component does not; destroying
//              it stops them and its delayed calls.                        PropagateActive, DestroyNow
//   Destroy takes effect at the end of the frame (SceneManager::EndOfFrame), DestroyImmediate at once
//   (DestroyNow); memory is released at the end of the frame either way, so code still running on
//   a destroyed object stays valid. OnApplicationPause reaches every component of every live scene
//   object (SceneManager::SendApplicationPause).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Object;
class Component;
class Scene;
class Transform;
struct CopyContext;

class Lifecycle {
 public:
  // Brings a component's Awake/OnEnable/OnDisable in line with its object's state.
  static void Refresh(Component& c);
  // Recomputes active-in-hierarchy below `o` and refreshes every component.
  static void PropagateActive(Object& o, bool parent_active);
  // Runs OnDisable/OnDestroy on the tree and releases it (memory at the end of the frame).
  static void DestroyNow(Object& o);
  static void DestroyNow(Component& c);
  // Start for every component of `scene` that is enabled and has not started.
  static void StartPending(Scene& scene);
  // Whether `scene` (null or not) has any component to send a message to.
  static bool HasComponents(const Scene* scene);
  // The message to every started, enabled component of `scene` whose type overrides it.
  static void SendFixedUpdate(Scene& scene);
  static void SendUpdate(Scene& scene);
  static void SendLateUpdate(Scene& scene);

  // A detached copy of `src`'s tree (no scene, no lifecycle): every object, root first.
  static std::vector<std::shared_ptr<Object>> CloneTree(const Object& src);
  // The same, filling `ctx` with the map from originals to copies.
  static std::vector<std::shared_ptr<Object>> CloneTree(const Object& src, CopyContext& ctx);
  // Puts a detached tree (root first) into `scene`, under `parent` when given, and wakes it.
  static Object* Adopt(std::vector<std::shared_ptr<Object>> tree, Scene& scene, Transform* parent);
  // Creates a detached object owned by the caller.
  static std::shared_ptr<Object> MakeDetached(std::string name);
  static void AttachDetached(Object& o, std::shared_ptr<Component> c);
  static void SetDetachedParent(Object& child, Object& parent);
  // Moves an object and its descendants into another scene.
  static void MoveToScene(Object& o, Scene& scene, bool as_root);

 private:
  template <class Send>
  static void SendToStarted(Scene& scene, uint8_t message, Send send);
};

}  // namespace engine
