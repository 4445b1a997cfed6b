// Panel: the base of every panel of the interface. It knows the sound played when it appears.
//
//   panel->SetAppearSound(SoundType::UI_SHOW_POS_WIN);
//
// Dialog-like panels derive from BasePanel (base_panel.h), which fades them in and out.
#pragma once

#include "engine/scene/component.h"
#include "game/core/sound_type.h"

namespace Brannoc {

class Panel : public engine::Component {
 public:
  SoundType AppearSound = SoundType::SHOW_UI;

  virtual void SetAppearSound(SoundType sound) { AppearSound = sound; }
};

}  // namespace Brannoc
