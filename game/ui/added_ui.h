// AddedUI: the points pop-up shown after each completed move ("+7"), and its fever variant
// ("+7" with "x1.5", turned into the multiplied "+10" by the "Fever" animation's event).
//
//   added->Show(7);                // trigger "Normal"
//   added->ShowForFever(7, 1.5f);  // trigger "Fever"; its animation calls ChangeFeverText
//   added->Hide();
#pragma once

#include <cstdint>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/ref.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Brannoc {

class AddedUI : public engine::Component {
  BRANNOC_COMPONENT(AddedUI)
 public:
  engine::Ref<engine::Text> NumText;
  engine::Ref<engine::CanvasGroup> CanvasGr;
  engine::Ref<engine::RectTransform> RTransform;
  engine::Ref<engine::Object> FeverPart;
  engine::Ref<engine::Text> FeverCoefNumText;
  engine::Ref<engine::Animator> Anim;
  engine::Color NormalColor = engine::Color::White();
  engine::Color FeverColor = engine::Color::White();
  int32_t FinalFeverResult = 0;

  void Show(int Num);
  void ShowForFever(int Num, float Coef);
  // The entry point of the "Fever" animation's event: the multiplied result replaces the plain one.
  void ChangeFeverText();
  void Hide();
};

}  // namespace Brannoc
