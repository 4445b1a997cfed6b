// Tweens of the interface's targets, on the tween module's generic To(target, getter, setter):
//
//   Tweens::Fade(*panel_group, 1, 0.3f).OnComplete([this] { Ready(); });   // canvas-group alpha
//   Tweens::Fade(*label, 0, 0.2f);                                         // a graphic's colour alpha
//   Tweens::FillAmount(*gauge, 1, 1.0f).SetEase(Ease::OUT_QUAD);           // an image's fill
//   Tweens::ToColor(*icon, Color{0.56f, 0.84f, 0, 1}, 0.8f);                // a graphic's colour
//   Tweens::KillTweensOf(panel_group);                                     // the target is the component
//
// Each tween is tied to its component: it ends quietly when the component is destroyed.
#pragma once

#include "engine/core/math.h"
#include "engine/tween/tweens.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;

namespace Tweens {

Tween Fade(CanvasGroup& group, float alpha, float duration);
Tween Fade(Graphic& graphic, float alpha, float duration);
Tween FillAmount(Image& image, float amount, float duration);
Tween ToColor(Graphic& graphic, Color color, float duration);

}  // namespace Tweens
}  // namespace engine
