/*
 * Sends a pointer click and a click from code down one path, so both run the OnClick listeners
 * only while the button is interactable.
 */
#include "engine/ui/button.h"

#include "engine/scene/field_codec.h"
#include "engine/ui/graphic.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Button) {
  r.Property("Interactable", &Button::Interactable, &Button::SetInteractable);
  r.Property("Transition", &Button::Transition, &Button::SetTransition);
  r.Field("TargetGraphic", &Button::TargetGraphic);
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  if (!IsInteractable()) return;
  OnClick.Invoke();
}

}  // namespace engine
