#include "engine/render/sprite.h"

namespace engine {

Sprite Sprite::FromTexture(std::shared_ptr<Texture> texture, float pixels_per_unit) {
  Sprite s;
  if (texture) {
    s.name = texture->Name();
    s.rect = {0, 0, float(texture->Width()), float(texture->Height())};
  }
  s.texture = std::move(texture);
  s.pixels_per_unit = pixels_per_unit;
  return s;
}

Vector4 Sprite::UvRect() const {
  if (!texture) return {0, 0, 1, 1};
  float w = float(texture->Width()), h = float(texture->Height());
  return {rect.x / w, rect.y / h, (rect.x + rect.width) / w, (rect.y + rect.height) / h};
}

}  // namespace engine
