// ReviveTimer: the game-over panel's timed offer to revive after a rewarded ad. The number counts
// 5, 4, 3 a second each, then 2 for 1.2 s and 1 for 1.44 s, shows 0 and the offer closes (about
// 5.64 s after it started). A tap on the yes button closes the offer, asks for the ad and hides
// the panel.
#pragma once

#include <functional>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace Brannoc {

class ReviveTimer : public engine::Component {
  BRANNOC_COMPONENT(ReviveTimer)
 public:
  static constexpr int START_NUMBER = 5;
  static constexpr float START_WAIT = 1.0f;
  static constexpr float WAIT_GROWTH = 1.2f;  // the wait grows by this below 3
  static constexpr float CLOSE_TIME = 0.5f;

  engine::Ref<engine::Button> YesButton;
  engine::Ref<engine::Text> TimerText;
  engine::Ref<engine::CanvasGroup> CanvasGroup;

  void StartTimer(std::function<void()> OnAdClick, std::function<void()> HidePanelCallback);
  void CloseTimer();
  bool IsCounting() const { return counting_; }

  void OnDisable() override;

 private:
  engine::Routine Countdown();
  engine::RoutineHandle countdown_;
  bool counting_ = false;
};

}  // namespace Brannoc
