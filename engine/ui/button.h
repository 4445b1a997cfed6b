// Buttons: a click calls the listeners in the order they were added.
//
//   auto* b = obj->AddComponent<Button>();          // tints its Image when pressed
//   b->OnClick.Add([] { Log::Info("clicked"); });
//   b->OnClick.Add(this, &Menu::OnPlay);
//
// A click is a finger that goes down and comes up on the button without dragging (see
// pointer_event.h); a button that is not interactable (itself or through a canvas group) ignores
// it.
#pragma once

#include "engine/event/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
  BRANNOC_COMPONENT(Button)

 public:
  Event<> OnClick;

  void OnPointerClick(PointerEventData& e) override;
  // Clicks it from code, as a finger would (nothing when not interactable).
  void Press();
};

}  // namespace engine
