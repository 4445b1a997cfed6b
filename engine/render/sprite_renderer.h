// Draws a sprite in the world: a textured rectangle of the sprite's size (pixels / pixels per
// unit) in its object's x-y plane, facing -z, tinted by Color (alpha included).
//
//   auto* s = Object::Create("Crack")->AddComponent<SpriteRenderer>();
//   s->SpriteAsset = AssetTable::Find<Sprite>("Crack1");
//   s->SpriteColor = Color(1, 1, 1, 0.5f);
//   s->SortingOrder = 10;
//
// Template fields: "Sprite", "Color", "FlipX", "FlipY", "Material", "SortingOrder".
#pragma once

#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

class SpriteRenderer : public Renderer {
  BRANNOC_COMPONENT(SpriteRenderer)
 public:
  std::shared_ptr<Sprite> SpriteAsset;
  Color SpriteColor = Color::White();
  bool FlipX = false, FlipY = false;

  // The rectangle's corners in local space: bottom-left, bottom-right, top-right, top-left.
  void LocalCorners(Vector3 out[4]) const;
  Bounds WorldBounds() const override;

 protected:
  const char* DefaultMaterialName() const override { return "Sprites-Default"; }

 private:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
