/*
 * Scales a transform in answer to pointer events: a press shrinks it, a release bounces it back
 * and sliding off returns it to rest. The handlers share _currentTween and stop the running tween
 * before starting another, so two never drive the scale together. _isDown pairs each release with
 * its press, and the target scales are taken from _startScale, read in Awake.
 */
#include "game/ui/button_animation.h"

#include "engine/scene/field_codec.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tweens.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ButtonAnimation) {
  r.Field("pressScalePerc", &ButtonAnimation::pressScalePerc);
  r.Field("pressDurationSec", &ButtonAnimation::pressDurationSec);
  r.Field("releaseScalePerc", &ButtonAnimation::releaseScalePerc);
  r.Field("releaseDurationSec", &ButtonAnimation::releaseDurationSec);
  r.Field("transformToScale", &ButtonAnimation::transformToScale);
  r.Field("isScaleUp", &ButtonAnimation::isScaleUp);
}

void ButtonAnimation::Awake() {
  if (!transformToScale) transformToScale = &GetTransform();
  _startScale = transformToScale->LocalScale();
}

// The completion callbacks capture this, so the tween must not outlive the component.
void ButtonAnimation::OnDestroy() { KillTween(); }

void ButtonAnimation::OnPointerDown(engine::PointerEventData&) {
  _isDown = true;
  PointerDown();
}

void ButtonAnimation::OnPointerUp(engine::PointerEventData&) {
  if (!_isDown) return;
  _isDown = false;
  PointerUp();
}

void ButtonAnimation::OnPointerExit(engine::PointerEventData& e) {
  // An exit during a drag is ignored, which leaves the later release to play its bounce.
  if (e.Dragging || !_isDown) return;
  engine::Transform* target = transformToScale.Get();
  if (!target) return;
  const engine::Vector3 scale = target->LocalScale();
  // Already at rest, so there is nothing to undo; _isDown stays set and the release still plays.
  if (scale.x == _startScale.x && scale.y == _startScale.y) return;
  _isDown = false;
  KillTween();
  // The return does not set _isTweeningInProgress, so IsTweening() is false while it runs.
  _currentTween = engine::Tweens::Scale(*target, _startScale, EXIT_DURATION).SetUnscaled(true).OnComplete([this] {
    _currentTween = {};
  });
}

void ButtonAnimation::PointerDown() { RunDownAnimation(_startScale * pressScalePerc); }

void ButtonAnimation::PointerUp() { RunUpAnimation(isScaleUp, _startScale); }

void ButtonAnimation::RunDownAnimation(engine::Vector3 scale) {
  KillTween();
  engine::Transform* target = transformToScale.Get();
  if (!target) return;
  _isTweeningInProgress = true;
  _currentTween = engine::Tweens::Scale(*target, scale, pressDurationSec).SetUnscaled(true).OnComplete([this] {
    _isTweeningInProgress = false;
    _currentTween = {};
  });
}

void ButtonAnimation::RunUpAnimation(bool isScaleUpParam, engine::Vector3 scale) {
  KillTween();
  engine::Transform* target = transformToScale.Get();
  if (!isScaleUpParam || !target) return;
  _isTweeningInProgress = true;
  engine::Sequence s = engine::Tweens::NewSequence();
  // With the default 0.3 s the overshoot to 1.03 takes 0.18 s and the settling 0.12 s.
  s.Append(engine::Tweens::Scale(*target, scale * releaseScalePerc, 0.6f * releaseDurationSec))
      .Append(engine::Tweens::Scale(*target, scale, 0.4f * releaseDurationSec))
      .SetUnscaled(true)
      .OnComplete([this] {
        _isTweeningInProgress = false;
        _currentTween = {};
      });
  _currentTween = s;
}

void ButtonAnimation::KillTween() {
  if (_currentTween.IsActive()) _currentTween.Kill(false);
  // Cleared by hand, so the state is right whether or not a killed tween runs its completion
  // callback.
  _isTweeningInProgress = false;
  _currentTween = {};
}

}  // namespace Brannoc
