/*
 * Lists enabled sprite renderers in the render world and computes their geometry. LocalCorners
 * sizes the rectangle from the sprite's pixels, and WorldBounds carries those corners through the
 * object's transform.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/render/render_world.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(SpriteRenderer) {
  r.Field("Sprite", &SpriteRenderer::SpriteAsset);
  r.Field("Color", &SpriteRenderer::SpriteColor);
  r.Field("FlipX", &SpriteRenderer::FlipX);
  r.Field("FlipY", &SpriteRenderer::FlipY);
  r.Field("Material", &SpriteRenderer::SharedMaterial);
  r.Field("SortingOrder", &SpriteRenderer::SortingOrder);
  r.Field("CastShadow", &SpriteRenderer::CastShadow);
}

void SpriteRenderer::OnEnable() { RenderWorld::Get().Sprites.Add(this); }
void SpriteRenderer::OnDisable() { RenderWorld::Get().Sprites.Remove(this); }

void SpriteRenderer::LocalCorners(Vector3 out[4]) const {
  // Without a sprite the result is a centred 1x1 square.
  float w = 1, h = 1;
  Vector2 pivot{0.5f, 0.5f};
  if (SpriteAsset) {
    float ppu = SpriteAsset->PixelsPerUnit > 0 ? SpriteAsset->PixelsPerUnit : 100.0f;
    w = SpriteAsset->Rect.width / ppu;
    h = SpriteAsset->Rect.height / ppu;
    pivot = SpriteAsset->Pivot;
  }
  // Puts the pivot at the local origin: 200x100 pixels at 100 per unit with pivot (0.5, 0.5) span
  // x -1..1 and y -0.5..0.5.
  float x0 = -pivot.x * w, y0 = -pivot.y * h;
  out[0] = {x0, y0, 0};
  out[1] = {x0 + w, y0, 0};
  out[2] = {x0 + w, y0 + h, 0};
  out[3] = {x0, y0 + h, 0};
}

Bounds SpriteRenderer::WorldBounds() const {
  Vector3 c[4];
  LocalCorners(c);
  const Matrix4x4& m = GetTransform().LocalToWorldMatrix();
  Bounds b{m.MultiplyPoint3x4(c[0]), {}};
  for (int i = 1; i < 4; ++i) b.Encapsulate(m.MultiplyPoint3x4(c[i]));
  return b;
}

}  // namespace engine
