// UISafeArea: fits its rectangle to the screen's safe area (clear of notches and rounded
// corners), checked every frame: its anchors become the safe area as fractions of the screen.
// The interface manager takes the first one under the main canvas as the holder of the in-game
// interface.
//
//   holder->AddComponent<UISafeArea>();        // needs a RectTransform on its object
//
// It is the engine's SafeAreaFitter (found as one) with the game's own rules: an object without a
// RectTransform logs "Cannot apply safe area - no RectTransform found on <name>" and is destroyed.
// On the desktop BRANNOC_SAFE_AREA="x,y,w,h" (pixels from the bottom-left) simulates a notch.
#pragma once

#include "engine/core/screen.h"
#include "engine/scene/ref.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area_fitter.h"

namespace Brannoc {

class UISafeArea : public engine::SafeAreaFitter {
  BRANNOC_COMPONENT(UISafeArea)
 public:
  engine::Ref<engine::RectTransform> Panel;
  engine::Rect LastSafeArea{};

  void Refresh();
  void ApplySafeArea(engine::Rect r);

  void Awake() override;
  void Update() override;
  void SetLayoutSize() override;
};

}  // namespace Brannoc
