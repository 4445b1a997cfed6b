/*
 * Collects a subtree's active objects with parents first, then reads that one list backwards to
 * size and forwards to place, which gives both orders a pass needs.
 */
#include "engine/ui/layout.h"

#include <vector>

#include "engine/scene/object.h"
#include "engine/ui/ui_lookup.h"

namespace engine {

namespace {
void Collect(Object& o, std::vector<Object*>& out) {
  // Returning here leaves out the whole branch, not just this object.
  if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
  out.push_back(&o);
  for (Transform* child : o.GetTransform().Children()) Collect(child->GetObject(), out);
}

template <class F>
void ForControllers(Object& o, F f) {
  const auto comps = o.Components();  // a controller may add or remove components
  for (const auto& c : comps)
    if (c->IsActiveAndEnabled())
      if (auto* lc = As<ILayoutController>(c.get())) f(*lc);
}
}  // namespace

void RebuildLayout(Object& root) {
  if (root.IsTemplate()) return;
  std::vector<Object*> order;
  Collect(root, order);
  for (auto it = order.rbegin(); it != order.rend(); ++it) ForControllers(**it, [](ILayoutController& c) { c.SetLayoutSize(); });
  for (Object* o : order) ForControllers(*o, [](ILayoutController& c) { c.SetLayoutChildren(); });
}

}  // namespace engine
