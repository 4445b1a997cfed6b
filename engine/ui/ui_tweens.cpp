/*
 * Binds interface properties to the generic To tween: each helper passes the component's address
 * with its matching getter and setter, and hands the end value and duration on unchanged.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace engine::Tweens {

Tween Fade(CanvasGroup& group, float alpha, float duration) {
  return To(&group, &CanvasGroup::Alpha, &CanvasGroup::SetAlpha, alpha, duration);
}

Tween Fade(Graphic& graphic, float alpha, float duration) {
  return To(&graphic, &Graphic::Alpha, &Graphic::SetAlpha, alpha, duration);
}

Tween FillAmount(Image& image, float amount, float duration) {
  return To(&image, &Image::FillAmount, &Image::SetFillAmount, amount, duration);
}

Tween ToColor(Graphic& graphic, Color color, float duration) {
  return To(&graphic, &Graphic::GetColor, &Graphic::SetColor, color, duration);
}

}  // namespace engine::Tweens
