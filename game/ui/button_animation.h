// ButtonAnimation: the press animation of a button. Pressed, it shrinks to pressScalePerc of its
// resting scale over pressDurationSec; released, it overshoots to releaseScalePerc and settles
// back (0.6 and 0.4 of releaseDurationSec); slid off while pressed, it returns to rest in 0.1 s
// and the later release plays nothing.
//
//   button->GetObject().AddComponent<ButtonAnimation>();   // scales its own transform
//   anim->transformToScale = &icon->GetTransform();         // or another one
//
// The animation runs in unscaled time, so slow motion does not drag the interface.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/pointer_event.h"

namespace Brannoc {

class ButtonAnimation : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler {
  BRANNOC_COMPONENT(ButtonAnimation)
 public:
  static constexpr float EXIT_DURATION = 0.1f;

  float pressScalePerc = 0.95f;
  float pressDurationSec = 0.2f;
  float releaseScalePerc = 1.03f;
  float releaseDurationSec = 0.3f;
  engine::Ref<engine::Transform> transformToScale;
  bool isScaleUp = true;

  void SetStartScale(engine::Vector3 newStartScale) { _startScale = newStartScale; }
  engine::Vector3 StartScale() const { return _startScale; }
  bool IsTweening() const { return _isTweeningInProgress; }

  virtual void PointerDown();
  virtual void PointerUp();
  void RunDownAnimation(engine::Vector3 scale);
  void RunUpAnimation(bool isScaleUpParam, engine::Vector3 scale);
  void KillTween();

  void Awake() override;
  void OnDestroy() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;

 private:
  engine::Vector3 _startScale{1, 1, 1};
  engine::TweenHandle _currentTween;
  bool _isDown = false;
  bool _isTweeningInProgress = false;
};

}  // namespace Brannoc
