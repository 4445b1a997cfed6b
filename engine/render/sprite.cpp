/*
 * Makes a sprite that covers a whole texture, and turns a sprite's pixel rectangle into texture
 * coordinates.
 */
#include "engine/render/sprite.h"

namespace engine {

Sprite Sprite::FromTexture(std::shared_ptr<engine::Texture> texture, float pixels_per_unit) {
  Sprite s;
  if (texture) {
    s.Name = texture->Name();
    s.Rect = {0, 0, float(texture->Width()), float(texture->Height())};
  }
  // Moved only after the name and size are read, because the move empties `texture`.
  s.Texture = std::move(texture);
  s.PixelsPerUnit = pixels_per_unit;
  return s;
}

Vector4 Sprite::UvRect() const {
  if (!Texture) return {0, 0, 1, 1};
  float w = float(Texture->Width()), h = float(Texture->Height());
  return {Rect.x / w, Rect.y / h, (Rect.x + Rect.width) / w, (Rect.y + Rect.height) / h};
}

}  // namespace engine
