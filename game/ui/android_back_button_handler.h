// AndroidBackButtonHandler: the back key (Android's back, Escape on the desktop). With a panel
// open it closes the top one (which may refuse, e.g. during its fade-in); with none it asks
// whether to quit (the exit question). While a full-screen ad is up it does nothing: the ad
// takes the back key.
//
//   Object::Create("BackButton")->AddComponent<AndroidBackButtonHandler>();   // one per scene
//
// The desktop keeps it too: Escape is the back key there, so every screen answers it alike.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace Brannoc {

class UIManager;

class AndroidBackButtonHandler : public engine::Component {
  BRANNOC_COMPONENT(AndroidBackButtonHandler)
 public:
  engine::Ref<Brannoc::UIManager> UIManager;  // taken from the game manager on first use

  void Update() override;
};

}  // namespace Brannoc
