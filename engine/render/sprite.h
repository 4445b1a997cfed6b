// Sprites: a rectangle of a texture with a pivot, a pixel density and 9-slice borders.
//
//   auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(atlas));   // the whole texture
//   sprite->name = "Star";
//   sprite->rect = {0, 0, 64, 64};               // or a part of it
//   AssetTable::Add<Sprite>("Star", sprite);     // template fields name it "Star"
//
// The interface draws sprites through UI batches; SpriteRenderer draws them in the 3D world, one
// world unit being `pixels_per_unit` texture pixels.
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/render/texture.h"

namespace engine {

struct Sprite {
  std::string name{};
  std::shared_ptr<Texture> texture{};
  Rect rect{};                  // pixels in the texture, origin bottom-left
  Vector2 pivot{0.5f, 0.5f};    // in the rectangle, 0..1 from its bottom-left
  float pixels_per_unit = 100;
  Vector4 border{};             // 9-slice borders in pixels: left (x), bottom (y), right (z), top (w)

  // The whole of `texture`, named after it.
  static Sprite FromTexture(std::shared_ptr<Texture> texture, float pixels_per_unit = 100);
  // Texture coordinates (0..1) of the rectangle's corners: (u0, v0) bottom-left, (u1, v1) top-right.
  Vector4 UvRect() const;
  bool HasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

}  // namespace engine
