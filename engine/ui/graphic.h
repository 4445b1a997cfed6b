// Graphics: the interface elements that draw (Image, Text) and can be hit by the pointer.
//
//   image->SetColor({1, 0.5f, 0, 1});
//   image->SetRaycastTarget(false);          // the pointer passes through it
//   image->CrossFadeColor(pressed, 0.1f);    // the tint a control lays over it (see Selectable)
//
// A graphic's vertex colour is its colour times its tint times the alpha of the canvas groups
// above it. Graphics are drawn in tree order: later siblings over earlier ones, children over their
// parents.
#pragma once

#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/scene/component.h"
#include "engine/ui/ui_mesh.h"

namespace engine {

class RectTransform;
class Texture;

class Graphic : public Component {
 public:
  engine::Color GetColor() const { return color_; }
  void SetColor(engine::Color c) { color_ = c; }
  float Alpha() const { return color_.a; }
  void SetAlpha(float a) { color_.a = a; }
  bool RaycastTarget() const { return raycast_target_; }
  void SetRaycastTarget(bool v) { raycast_target_ = v; }

  // Fades the tint towards `target` over `duration` seconds of unscaled time (at once for 0).
  void CrossFadeColor(engine::Color target, float duration);
  engine::Color Tint() const { return tint_; }
  void AdvanceTint(float unscaled_dt);
  bool TintFading() const { return tint_elapsed_ < tint_duration_; }

  RectTransform& GetRectTransform();
  // The texture the vertices sample (null: plain white).
  virtual Texture* MainTexture() { return nullptr; }
  // Fills `mesh` in the element's own space; `rect` is its rectangle there. Colours are the
  // graphic's colour times its tint.
  virtual void PopulateMesh(UiMesh& mesh, const engine::Rect& rect) = 0;

  void Awake() override;

 protected:
  engine::Color color_ = engine::Color::White();
  bool raycast_target_ = true;

 private:
  engine::Color tint_ = engine::Color::White();
  engine::Color tint_from_ = engine::Color::White(), tint_to_ = engine::Color::White();
  float tint_duration_ = 0, tint_elapsed_ = 0;
};

}  // namespace engine
