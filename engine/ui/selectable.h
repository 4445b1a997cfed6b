// Selectables: the controls a finger can press (Button, Slider, InputField), with their shared
// interactable flag and press tint.
//
//   button->SetInteractable(false);            // ignores the pointer, shows the disabled tint
//   ColorBlock colors = button->Colors();      // normal, highlighted, pressed, disabled
//   colors.Pressed = {0.6f, 0.6f, 0.6f, 1};
//   button->SetColors(colors);
//
// A control is interactable when its own flag is set and every canvas group above it allows it.
// Its target graphic (its own graphic unless set) is tinted by the state's colour, faded over the
// block's fade duration in unscaled time.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/pointer_event.h"

namespace engine {

class Graphic;

struct ColorBlock {
  Color Normal{1, 1, 1, 1};
  Color Highlighted{0.96f, 0.96f, 0.96f, 1};
  Color Pressed{0.78f, 0.78f, 0.78f, 1};
  Color Disabled{0.78f, 0.78f, 0.78f, 0.5f};
  float ColorMultiplier = 1;
  float FadeDuration = 0.1f;
};

enum class SelectionTransition { NONE = 0, COLOR_TINT = 1 };
enum class SelectionState { NORMAL, HIGHLIGHTED, PRESSED, DISABLED };

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool v);
  // Its own flag, the canvas groups above, and enabled on an active object.
  bool IsInteractable() const;
  // The graphic the state tints: its own graphic when left unset.
  Ref<Graphic> TargetGraphic;
  SelectionTransition Transition() const { return transition_; }
  void SetTransition(SelectionTransition t) { transition_ = t; }
  const ColorBlock& Colors() const { return colors_; }
  void SetColors(const ColorBlock& c) { colors_ = c; }
  SelectionState CurrentState() const;
  bool IsPressed() const { return pressed_ && inside_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;

  // Brings the tint in line with the state (the interface System calls it every frame).
  void UpdateTransition(bool instant = false);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  bool interactable_ = true;
  SelectionTransition transition_ = SelectionTransition::COLOR_TINT;
  ColorBlock colors_;

 private:
  bool pressed_ = false, inside_ = false;
  bool has_shown_ = false;
  SelectionState shown_ = SelectionState::NORMAL;
};

}  // namespace engine
