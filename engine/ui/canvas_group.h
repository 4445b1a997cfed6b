// Canvas groups: opacity and input for a whole subtree.
//
//   auto* group = panel->AddComponent<CanvasGroup>();
//   group->SetAlpha(0);              // every graphic below is drawn at alpha x 0 (not at all)
//   group->SetInteractable(false);   // buttons, sliders, fields below ignore the pointer
//   group->SetBlocksRaycasts(false); // the pointer passes through to what lies beneath
//
// Alphas multiply down the tree; interactable and blocks-raycasts are and-ed down the tree. A
// group with IgnoreParentGroups starts the product afresh.
#pragma once

#include "engine/scene/component.h"

namespace engine {

class CanvasGroup final : public Component {
  BRANNOC_COMPONENT(CanvasGroup)

 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  bool BlocksRaycasts() const { return blocks_raycasts_; }
  void SetBlocksRaycasts(bool v) { blocks_raycasts_ = v; }
  bool IgnoreParentGroups() const { return ignore_parent_groups_; }
  void SetIgnoreParentGroups(bool v) { ignore_parent_groups_ = v; }

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocks_raycasts_ = true;
  bool ignore_parent_groups_ = false;
};

// What the groups above an object (and on it) add up to.
struct GroupState {
  float Alpha = 1;
  bool Interactable = true;
  bool BlocksRaycasts = true;
};
class Object;
GroupState GroupStateOf(const Object& object);

}  // namespace engine
