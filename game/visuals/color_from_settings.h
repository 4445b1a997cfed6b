// ColorFromSettings: an interface element (text, image or sprite) that follows the interface's
// colour scheme. In the bright state (on a dark road) it is white; in the dark state (on a bright
// road) it takes the basic interface colour, read once per run from the general settings
// (UIColorScheme.BasicUIColor). An inverted element does the opposite.
//
//   label->GetObject().AddComponent<ColorFromSettings>();     // follows the scheme
//   element->IsInversed = true;                               // the basic colour while bright
//   element->SetColor(engine::Color::Red());                  // keeps the element's own alpha
//
// The class-wide state (BasicUIColor, IsInitalised, IsDarkUI) lives as long as the game manager
// whose settings it read: a new game manager (the app started again) starts it afresh.
#pragma once

#include "engine/core/math.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/graphic.h"

namespace Brannoc {

class ColorFromSettings : public engine::Component {
  BRANNOC_COMPONENT(ColorFromSettings)
 public:
  static constexpr engine::Color DEFAULT_BASIC_UI_COLOR{0, 0.6901961f, 0.7607844f, 1};  // 00B0C2
  static engine::Color BasicUIColor;
  static bool IsInitalised;
  static bool IsDarkUI;
  static void ResetShared();

  bool IsSet = true;
  bool IsInversed = false;
  engine::Ref<engine::Graphic> GR;
  engine::Ref<engine::SpriteRenderer> SRenderer;
  bool IsDarkSet = false;

  // Reads the basic colour of the settings once per run (when the game manager exists).
  static void InitFromSettings();

  void SetColor(engine::Color ColorToSet);
  void SetColor(bool isDark);

  void Start() override;
  void OnEnable() override;

 private:
  bool looked_up_ = false;
};

}  // namespace Brannoc
