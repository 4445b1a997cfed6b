// LevelPacksScrollView: the strip of pack icons. It sizes each icon by its distance from the
// strip's middle (250 there, shrinking to 50), keeps the first and last icon from leaving the
// middle, and, once the finger is up and the coasting has slowed, snaps the nearest icon to the
// middle.
//
//   strip->MoveTo(2);           // at once: icon 2 in the middle, the content at -337.85
//   strip->InitPotentDragEvent();   // the finger went down on the strip (the press)
//   strip->EndDragEvent();          // ... and came up: coast, then snap
//
// The strip object carries the engine's ScrollRect (horizontal, unrestricted: the border rule
// here keeps the ends in place) and this component, which hears the press and the release of the
// finger through the strip's drag events. Its content is a row layout (spacing SPACE) of the icons
// whose sizes drive the layout; the content is anchored at the strip's middle with its pivot at
// its left edge, so that an icon's distance from the middle is |content x + icon x|.
#pragma once

#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace Brannoc {

class LevelPacksScrollView : public engine::Component,
                             public engine::IInitializePotentialDragHandler,
                             public engine::IEndDragHandler {
  BRANNOC_COMPONENT(LevelPacksScrollView)
 public:
  static constexpr float MAX_SIZE = 250;
  static constexpr float MIN_SIZE = 50;
  static constexpr float MIDDLE_WIDTH = 122.85f;
  static constexpr float SPACE = 20;
  static constexpr float MIN_VEL = 0.5f;

  engine::Ref<engine::ScrollRect> ScrollRect;
  engine::Ref<engine::RectTransform> Content;
  bool IsInitialised = false;
  std::vector<engine::Ref<engine::RectTransform>> PackArray;
  engine::Ref<engine::RectTransform> FirstElement, LastElement;
  bool IsForceUpdateSizes = false;
  float ContentWidth = 0;
  int CurrentLevelPackShown = -1;
  bool IsPointerDown = false, IsShouldSnapToNearest = false;
  engine::Ref<engine::RectTransform> ElementMoveTo;
  float DistSnap = 0;

  void Init();
  void InitPotentDragEvent();
  void EndDragEvent();
  void MoveTo(int LevelPackNum);

  // An icon's size for a distance `d` from the middle of a strip `content_width` wide.
  static float SizeForDistance(float d, float content_width);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 private:
  engine::Routine InitNextFrame();
  void OnScrollValueChanged(engine::Vector2 value);
  void Resize(engine::RectTransform& icon, float d);
  engine::EventHandle value_changed_ = 0;
};

}  // namespace Brannoc
