/*
 * Runs a countdown routine beside a yes button; both lead to CloseTimer, which stops the count and
 * plays the closing tweens. The flag counting_ tells whether countdown_ names a running routine,
 * so StartTimer, CloseTimer and OnDisable test it before they call StopRoutine.
 */
#include "game/ui/revive_timer.h"

#include <string>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ReviveTimer) {
  r.Field("YesButton", &ReviveTimer::YesButton);
  r.Field("TimerText", &ReviveTimer::TimerText);
  r.Field("CanvasGroup", &ReviveTimer::CanvasGroup);
}

void ReviveTimer::StartTimer(std::function<void()> OnAdClick, std::function<void()> HidePanelCallback) {
  if (engine::CanvasGroup* group = CanvasGroup.Get()) group->GetObject().SetActive(true);
  // A restart drops the running count first, so that two routines do not write to the same label.
  if (counting_) StopRoutine(countdown_);
  counting_ = true;
  countdown_ = StartRoutine(Countdown());
  if (engine::Button* yes = YesButton.Get()) {
    yes->OnClick.Add([this] { CloseTimer(); });
    yes->OnClick.Add([OnAdClick] {
      if (OnAdClick) OnAdClick();
    });
    yes->OnClick.Add([HidePanelCallback] {
      if (HidePanelCallback) HidePanelCallback();
    });
  }
}

engine::Routine ReviveTimer::Countdown() {
  int number = START_NUMBER;
  float wait = START_WAIT;
  for (;;) {
    if (engine::Text* text = TimerText.Get()) text->SetText(std::to_string(number));
    if (number <= 0) {
      CloseTimer();
      co_return;
    }
    // Applied on reaching 2 and again on reaching 1, so the waits compound: 1 * 1.2 = 1.2, then
    // 1.2 * 1.2 = 1.44.
    if (number < 3) wait *= WAIT_GROWTH;
    co_await engine::Seconds(wait);
    --number;
  }
}

void ReviveTimer::CloseTimer() {
  if (counting_) {
    counting_ = false;
    StopRoutine(countdown_);
  }
  engine::Tweens::Scale(GetTransform(), 0, CLOSE_TIME).SetEase(engine::Ease::IN_BACK);
  if (engine::CanvasGroup* group = CanvasGroup.Get()) {
    // Input is switched off only when the fade ends, after CLOSE_TIME.
    engine::Tweens::Fade(*group, 0, CLOSE_TIME).OnComplete([group] {
      group->SetInteractable(false);
      group->SetBlocksRaycasts(false);
    });
  }
}

// A disabled timer stops counting without the closing tweens, and neither of the owner's callbacks
// runs.
void ReviveTimer::OnDisable() {
  if (counting_) {
    counting_ = false;
    StopRoutine(countdown_);
  }
}

}  // namespace Brannoc
