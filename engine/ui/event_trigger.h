// Event triggers: pointer events of an element as callback lists, for code that wants to hear
// about presses and drags without writing a handler component.
//
//   auto* t = strip->AddComponent<EventTrigger>();
//   t->BeginDrag.Add(this, [this](PointerEventData&) { OnStripGrabbed(); });   // ends with `this`
//   t->EndDrag.Add(this, [this](PointerEventData&) { OnStripReleased(); });
//
// It handles every kind of pointer event, so it takes them the way any handler does (see
// pointer_event.h): presses and clicks reach it when no handler sits nearer the hit element, and
// drags when it is the nearest drag handler.
#pragma once

#include "engine/event/event.h"
#include "engine/scene/component.h"
#include "engine/ui/pointer_event.h"

namespace engine {

class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  BRANNOC_COMPONENT(EventTrigger)

 public:
  Event<PointerEventData&> PointerDown, PointerUp, PointerClick, PointerEnter, PointerExit;
  Event<PointerEventData&> InitializePotentialDrag, BeginDrag, Drag, EndDrag;

  void OnPointerDown(PointerEventData& e) override { PointerDown.Invoke(e); }
  void OnPointerUp(PointerEventData& e) override { PointerUp.Invoke(e); }
  void OnPointerClick(PointerEventData& e) override { PointerClick.Invoke(e); }
  void OnPointerEnter(PointerEventData& e) override { PointerEnter.Invoke(e); }
  void OnPointerExit(PointerEventData& e) override { PointerExit.Invoke(e); }
  void OnInitializePotentialDrag(PointerEventData& e) override { InitializePotentialDrag.Invoke(e); }
  void OnBeginDrag(PointerEventData& e) override { BeginDrag.Invoke(e); }
  void OnDrag(PointerEventData& e) override { Drag.Invoke(e); }
  void OnEndDrag(PointerEventData& e) override { EndDrag.Invoke(e); }
};

}  // namespace engine
