// Pointer events as the interface delivers them, and the handler interfaces a component
// implements to receive them.
//
//   class Knob : public engine::Component, public engine::IPointerDownHandler, public engine::IDragHandler {
//     BRANNOC_COMPONENT(Knob)
//    public:
//     void OnPointerDown(engine::PointerEventData& e) override { grabbed_ = e.Position; }
//     void OnDrag(engine::PointerEventData& e) override { Turn(e.Delta.x); }
//   };
//
// The interface System routes each finger on its own. A pointer going down hits the topmost
// raycast target under it (canvases by sort order, then drawing order: later siblings are on top);
// from that element the event climbs the hierarchy to the first component that handles it:
//   down        the first IPointerDownHandler up the tree (its object is the "press" object;
//               without one, the first IPointerClickHandler takes the press);
//   potential   IInitializePotentialDragHandler on the drag object, right at the press;
//   begin drag  when the finger moves more than the drag threshold from where it went down,
//               IBeginDragHandler on the first IDragHandler up the tree (the "drag" object); a
//               press object that is not the drag object gets its pointer-up then, and no click;
//   drag        IDragHandler on the drag object for every later movement;
//   up          IPointerUpHandler on the press object, when the finger lifts;
//   click       IPointerClickHandler on the press object, when the finger lifts over the same
//               click handler it went down on and no drag began;
//   end drag    IEndDragHandler on the drag object after the up;
//   enter/exit  IPointerEnterHandler / IPointerExitHandler on every object from the hit element up,
//               as the finger comes onto or leaves them (a lifted finger leaves everything).
// Handlers on an object that is inactive or disabled, or under a canvas group that blocks no
// raycasts, are never reached.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/ref.h"

namespace engine {

class Object;

struct PointerEventData {
  int PointerId = 0;
  Vector2 Position{};           // screen pixels, origin bottom-left
  Vector2 Delta{};              // movement since the last event of this pointer
  Vector2 PressPosition{};     // where it went down
  Ref<Object> PointerEnter{};  // the object under the pointer (the hit element)
  Ref<Object> PointerPress{};  // the object that took the press (down handler), if any
  Ref<Object> PointerDrag{};   // the object that receives drags, if any
  Ref<Object> PressHit{};      // the element hit when the pointer went down
  bool Dragging = false;        // a drag has begun
  bool EligibleForClick = false;
  bool UseDragThreshold = true;  // a drag handler may clear it at the potential-drag call
  float PressTime = 0;       // unscaled time of the press
  int ClickCount = 0;
  Vector2 ScrollDelta{};     // scroll events: the wheel's turn (notches; y > 0 away from the user)
};

// The mouse wheel (or a touchpad's scroll) over the element: sent to the first handler from the
// element under the pointer up through its parents.
struct IScrollHandler {
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& event) = 0;
};

struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& event) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& event) = 0;
};
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& event) = 0;
};
struct IPointerEnterHandler {
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& event) = 0;
};
struct IPointerExitHandler {
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& event) = 0;
};
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& event) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& event) = 0;
};
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& event) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& event) = 0;
};

}  // namespace engine
