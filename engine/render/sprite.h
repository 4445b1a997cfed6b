// Sprites: a rectangle of a texture with a pivot, a pixel density and 9-slice borders.
//
//   auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(atlas));   // the whole texture
//   sprite->Name = "Star";
//   sprite->Rect = {0, 0, 64, 64};               // or a part of it
//   AssetTable::Add<Sprite>("Star", sprite);     // template fields name it "Star"
//
// The interface draws sprites through UI batches; SpriteRenderer draws them in the 3D world, one
// world unit being `PixelsPerUnit` texture pixels.
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/render/texture.h"

namespace engine {

struct Sprite {
  std::string Name{};
  std::shared_ptr<engine::Texture> Texture{};
  engine::Rect Rect{};                  // pixels in the texture, origin bottom-left
  Vector2 Pivot{0.5f, 0.5f};    // in the rectangle, 0..1 from its bottom-left
  float PixelsPerUnit = 100;
  Vector4 Border{};             // 9-slice borders in pixels: left (x), bottom (y), right (z), top (w)

  // The whole of `texture`, named after it.
  static Sprite FromTexture(std::shared_ptr<engine::Texture> texture, float pixels_per_unit = 100);
  // Texture coordinates (0..1) of the rectangle's corners: (u0, v0) bottom-left, (u1, v1) top-right.
  Vector4 UvRect() const;
  bool HasBorder() const { return Border.x > 0 || Border.y > 0 || Border.z > 0 || Border.w > 0; }
};

}  // namespace engine
