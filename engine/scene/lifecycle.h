// Internal: the rules that decide when components receive Awake, OnEnable, OnDisable and
// OnDestroy, and how objects enter and leave scenes. Used by the scene, template and app code.
#pragma once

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
};

}  // namespace engine
