// Fits a rectangle to the screen's safe area (the part free of notches, rounded corners and system
// bars): its anchors become the safe area as fractions of the screen, its offsets zero.
//
//   holder->AddComponent<SafeAreaFitter>();   // under a root canvas, children stay clear of notches
//
// On desktop the safe area is the whole window (anchors (0,0) and (1,1)); BRANNOC_SAFE_AREA
// ("x,y,w,h" in pixels from the bottom-left) simulates a notch. ConformX / ConformY off leave that
// axis at the full screen. Applied in every layout pass, so a resize or rotation is followed.
#pragma once

#include "engine/core/screen.h"
#include "engine/scene/component.h"
#include "engine/ui/layout.h"

namespace engine {

class SafeAreaFitter : public Component, public ILayoutController {
  BRANNOC_COMPONENT(SafeAreaFitter)

 public:
  bool ConformX() const { return conform_x_; }
  void SetConformX(bool v) { conform_x_ = v; }
  bool ConformY() const { return conform_y_; }
  void SetConformY(bool v) { conform_y_ = v; }
  // The safe area applied last, in screen pixels.
  engine::Rect AppliedArea() const { return applied_; }
  void Apply();

  void Awake() override;
  void SetLayoutSize() override { Apply(); }

 private:
  bool conform_x_ = true, conform_y_ = true;
  engine::Rect applied_;
};

}  // namespace engine
