// RateUsPanel: one to five stars and a rate button that wakes up once a star is chosen.
//
//   StartRoutine(ui->ShowRateUsPanel(1.9f));   // the game manager, after a won level when due
//
// Opening it (Init) stores the time of the request, so the game manager's decision brings it back
// at most once a day until the player rates. Rating reports the stars (Game::RateGame); closing it
// any other way (close button, back key) reports a rating of 0.
#pragma once

#include <vector>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/ui/base_panel.h"

namespace Brannoc {

class RateUsPanel : public BasePanel {
  BRANNOC_COMPONENT(RateUsPanel)
 public:
  std::vector<engine::Ref<engine::Button>> StarButtonList;  // from the first star
  std::vector<engine::Ref<engine::Image>> StarImageList;    // the chosen-star images, same order
  engine::Ref<engine::Button> RateButton;
  engine::Ref<engine::Image> RateButtonImage;  // may be unset
  int32_t Stars = 0;

  void Init();
  void OnStarButtonClick(int starIndex);
  void OnRateButtonClick();
  void Close() override;
};

}  // namespace Brannoc
