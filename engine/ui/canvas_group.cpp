/*
 * Combines the active canvas groups on an object and its ancestors into one state, walking upwards
 * from the object itself.
 */
#include "engine/ui/canvas_group.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/ui_lookup.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(CanvasGroup) {
  r.Property("Alpha", &CanvasGroup::Alpha, &CanvasGroup::SetAlpha);
  r.Property("Interactable", &CanvasGroup::Interactable, &CanvasGroup::SetInteractable);
  r.Property("BlocksRaycasts", &CanvasGroup::BlocksRaycasts, &CanvasGroup::SetBlocksRaycasts);
  r.Property("IgnoreParentGroups", &CanvasGroup::IgnoreParentGroups, &CanvasGroup::SetIgnoreParentGroups);
}

GroupState GroupStateOf(const Object& object) {
  GroupState s;
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    bool stop = false;
    const TypeInfo* type = &CanvasGroup::StaticType();
    for (const auto& c : t->GetObject().Components()) {
      if (&c->Type() != type || c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
      const auto* g = static_cast<const CanvasGroup*>(c.get());
      s.Alpha *= g->Alpha();
      s.Interactable = s.Interactable && g->Interactable();
      s.BlocksRaycasts = s.BlocksRaycasts && g->BlocksRaycasts();
      // Stops the walk only after this object's components are done, so a group that ignores its
      // parents still counts itself: alpha 0.5 under a parent at 0.5 gives 0.5, not 0.25.
      stop = stop || g->IgnoreParentGroups();
    }
    if (stop) break;
  }
  return s;
}

}  // namespace engine
