// ExitPanel: "leave the game?" with yes and no. The back key opens it when no panel is open.
//
//   exit->Init([] { Game::Instance()->CloseGame(); });   // yes: the callback, then the panel closes
#pragma once

#include <functional>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "game/ui/base_panel.h"

namespace Brannoc {

class ExitPanel : public BasePanel {
  BRANNOC_COMPONENT(ExitPanel)
 public:
  engine::Ref<engine::Button> YesButton;
  engine::Ref<engine::Button> NoButton;
  std::function<void()> YesCallback;

  void Init(std::function<void()> yesCallback);
  void OnYesClick();
  void OnNoClick();
};

}  // namespace Brannoc
