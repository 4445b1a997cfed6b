/*
 * Turns pointer events into a pressed and an inside flag, derives one state from those and the
 * interactable checks, and fades the target graphic to that state's colour. The handlers change a
 * flag first and then call UpdateTransition, which returns early while the shown state still
 * holds, unless asked for an instant change. Disabling forgets the flags and the shown state.
 */
#include "engine/ui/selectable.h"

#include "engine/scene/object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_registry.h"

namespace engine {

void Selectable::Awake() {
  if (TargetGraphic.IsUnset()) TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  UiRegistry::Add(this);
  UpdateTransition(true);
}

void Selectable::OnDisable() {
  UiRegistry::Remove(this);
  // A press held at this moment would otherwise show as pressed again on the next enable.
  pressed_ = inside_ = false;
  if (Graphic* g = TargetGraphic.Get(); g && transition_ == SelectionTransition::COLOR_TINT)
    g->CrossFadeColor(Color::White(), 0);
  has_shown_ = false;
}

void Selectable::SetInteractable(bool v) {
  interactable_ = v;
  // Switching the flag back on must not resume an old press.
  if (!v) pressed_ = false;
}

bool Selectable::IsInteractable() const {
  if (!interactable_ || !IsActiveAndEnabled()) return false;
  return GroupStateOf(GetObject()).Interactable;
}

SelectionState Selectable::CurrentState() const {
  if (!IsInteractable()) return SelectionState::DISABLED;
  // Both flags are needed: a finger that slides off while down shows NORMAL, and PRESSED again
  // once it returns.
  if (pressed_ && inside_) return SelectionState::PRESSED;
  if (inside_) return SelectionState::HIGHLIGHTED;
  return SelectionState::NORMAL;
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  UpdateTransition();
}
void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  UpdateTransition();
}
void Selectable::OnPointerEnter(PointerEventData&) {
  inside_ = true;
  UpdateTransition();
}
void Selectable::OnPointerExit(PointerEventData&) {
  inside_ = false;
  UpdateTransition();
}

void Selectable::UpdateTransition(bool instant) {
  const SelectionState state = CurrentState();
  if (has_shown_ && state == shown_ && !instant) return;
  has_shown_ = true;
  shown_ = state;
  Graphic* g = TargetGraphic.Get();
  if (!g || transition_ != SelectionTransition::COLOR_TINT) return;
  Color c = colors_.Normal;
  switch (state) {
    case SelectionState::NORMAL: c = colors_.Normal; break;
    case SelectionState::HIGHLIGHTED: c = colors_.Highlighted; break;
    case SelectionState::PRESSED: c = colors_.Pressed; break;
    case SelectionState::DISABLED: c = colors_.Disabled; break;
  }
  g->CrossFadeColor(c * colors_.ColorMultiplier, instant ? 0 : colors_.FadeDuration);
}

}  // namespace engine
