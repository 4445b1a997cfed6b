/*
 * Turns a sprite or plain colour into triangles for one rectangle. The rectangle is first narrowed
 * to the sprite's aspect if asked, then the image type picks the geometry: nine patches for a
 * sliced sprite with borders, one full quad, or a partial quad or fan for a filled image. Partial
 * fills cut positions and texture coordinates by the same fraction, so they reveal part of the
 * sprite instead of squeezing it.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/field_codec.h"
#include "engine/ui/rect_transform.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Image) {
  r.Property("Color", &Image::GetColor, &Image::SetColor);
  r.Property("RaycastTarget", &Image::RaycastTarget, &Image::SetRaycastTarget);
  r.Property("Sprite", &Image::GetSprite, &Image::SetSprite);
  r.Property("Type", &Image::GetType, &Image::SetType);
  r.Property("FillMethod", &Image::GetFillMethod, &Image::SetFillMethod);
  r.Property("FillOrigin", &Image::FillOrigin, &Image::SetFillOrigin);
  r.Property("FillAmount", &Image::FillAmount, &Image::SetFillAmount);
  r.Property("FillClockwise", &Image::FillClockwise, &Image::SetFillClockwise);
  r.Property("FillCenter", &Image::FillCenter, &Image::SetFillCenter);
  r.Property("PreserveAspect", &Image::PreserveAspect, &Image::SetPreserveAspect);
}

namespace {
// Canvas units per sprite pixel: sprites are authored at 100 pixels per unit.
float UnitsPerPixel(const Sprite& s) { return s.PixelsPerUnit > 0 ? 100.0f / s.PixelsPerUnit : 1.0f; }

struct UvRect {
  float U0 = 0, V0 = 0, U1 = 1, V1 = 1;
};

// Without a usable texture the default 0 to 1 range is returned, which also avoids dividing by
// zero. A 32 pixel wide sprite at x 64 of a 256 pixel wide texture gets U from 0.25 to 0.375.
UvRect SpriteUv(const Sprite* s) {
  if (!s || !s->Texture || s->Texture->Width() <= 0 || s->Texture->Height() <= 0) return {};
  const float tw = float(s->Texture->Width()), th = float(s->Texture->Height());
  return {s->Rect.x / tw, s->Rect.y / th, (s->Rect.x + s->Rect.width) / tw, (s->Rect.y + s->Rect.height) / th};
}

// A point on the border of the square [-1, 1]² in the direction `degrees` (0 = +x, counter-clockwise).
Vector2 SquarePoint(float degrees) {
  const float a = degrees * Mathf::Deg2Rad;
  const float c = std::cos(a), s = std::sin(a);
  // Dividing by the larger component pushes the circle point out to the square's edge: 45 degrees
  // gives (1, 1), 30 degrees about (1, 0.577). That component is at least about 0.707, so it can
  // not be zero.
  const float m = std::max(std::fabs(c), std::fabs(s));
  return {c / m, s / m};
}
}  // namespace

Texture* Image::MainTexture() { return sprite_ && sprite_->Texture ? sprite_->Texture.get() : nullptr; }

void Image::SetNativeSize() {
  if (!sprite_) return;
  RectTransform& rt = GetRectTransform();
  // The pixel size is scaled to canvas units: at 200 pixels per unit, a sprite 64 pixels wide
  // becomes 32 units wide.
  const float k = UnitsPerPixel(*sprite_);
  rt.SetSizeWithCurrentAnchors(RectAxis::HORIZONTAL, sprite_->Rect.width * k);
  rt.SetSizeWithCurrentAnchors(RectAxis::VERTICAL, sprite_->Rect.height * k);
}

void Image::PopulateMesh(UiMesh& mesh, const engine::Rect& rect_in) {
  const engine::Color c = color_ * Tint();
  const UvRect uv = SpriteUv(sprite_.get());
  engine::Rect r = rect_in;
  if (preserve_aspect_ && sprite_ && sprite_->Rect.width > 0 && sprite_->Rect.height > 0 && r.width > 0 && r.height > 0) {
    const float aspect = sprite_->Rect.width / sprite_->Rect.height;
    // A rectangle too wide keeps its height, one too tall its width. A 2:1 sprite in 300 by 100 is
    // drawn 200 by 100, moved right by 50.
    if (r.width / r.height > aspect) {
      const float w = r.height * aspect;
      r.x += (r.width - w) * 0.5f;
      r.width = w;
    } else {
      const float h = r.width / aspect;
      r.y += (r.height - h) * 0.5f;
      r.height = h;
    }
  }
  const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;

  // A sliced image lacking a texture or borders falls through to the full quad below.
  if (type_ == ImageType::SLICED && sprite_ && sprite_->Texture &&
      (sprite_->Border.x > 0 || sprite_->Border.y > 0 || sprite_->Border.z > 0 || sprite_->Border.w > 0)) {
    const float k = UnitsPerPixel(*sprite_);
    float left = sprite_->Border.x * k, bottom = sprite_->Border.y * k, right = sprite_->Border.z * k, top = sprite_->Border.w * k;
    // Both borders shrink by one factor, keeping their proportion: 30 and 10 in a width of 20
    // become 15 and 5, which leaves no middle column.
    if (left + right > r.width && left + right > 0) {
      const float s = r.width / (left + right);
      left *= s, right *= s;
    }
    if (bottom + top > r.height && bottom + top > 0) {
      const float s = r.height / (bottom + top);
      bottom *= s, top *= s;
    }
    const float tw = float(sprite_->Texture->Width()), th = float(sprite_->Texture->Height());
    const float xs[4] = {x0, x0 + left, x1 - right, x1};
    const float ys[4] = {y0, y0 + bottom, y1 - top, y1};
    // Texture cuts use the unscaled border pixels, so a shrunk border still shows its whole strip
    // of the sprite.
    const float us[4] = {uv.U0, uv.U0 + sprite_->Border.x / tw, uv.U1 - sprite_->Border.z / tw, uv.U1};
    const float vs[4] = {uv.V0, uv.V0 + sprite_->Border.y / th, uv.V1 - sprite_->Border.w / th, uv.V1};
    for (int iy = 0; iy < 3; ++iy)
      for (int ix = 0; ix < 3; ++ix) {
        if (ix == 1 && iy == 1 && !fill_center_) continue;
        // Drops patches without area, such as those of a zero border or a squeezed-out middle.
        if (xs[ix + 1] <= xs[ix] || ys[iy + 1] <= ys[iy]) continue;
        mesh.AddRect(xs[ix], ys[iy], xs[ix + 1], ys[iy + 1], us[ix], vs[iy], us[ix + 1], vs[iy + 1], c);
      }
    return;
  }

  if (type_ != ImageType::FILLED || fill_amount_ >= 1.0f) {
    mesh.AddRect(x0, y0, x1, y1, uv.U0, uv.V0, uv.U1, uv.V1, c);
    return;
  }
  const float f = fill_amount_;
  if (f <= 0) return;
  switch (fill_method_) {
    case FillMethod::HORIZONTAL:
      if (fill_origin_ == int(OriginHorizontal::RIGHT))
        mesh.AddRect(x1 - r.width * f, y0, x1, y1, uv.U1 - (uv.U1 - uv.U0) * f, uv.V0, uv.U1, uv.V1, c);
      else
        mesh.AddRect(x0, y0, x0 + r.width * f, y1, uv.U0, uv.V0, uv.U0 + (uv.U1 - uv.U0) * f, uv.V1, c);
      return;
    case FillMethod::VERTICAL:
      if (fill_origin_ == int(OriginVertical::TOP))
        mesh.AddRect(x0, y1 - r.height * f, x1, y1, uv.U0, uv.V1 - (uv.V1 - uv.V0) * f, uv.U1, uv.V1, c);
      else
        mesh.AddRect(x0, y0, x1, y0 + r.height * f, uv.U0, uv.V0, uv.U1, uv.V0 + (uv.V1 - uv.V0) * f, c);
      return;
    case FillMethod::RADIAL_360: {
      // A fan about the centre, swept in the unit square so a quarter fill is always one quadrant.
      static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
      // The setter takes any integer, so it is clamped to stay inside the table.
      const float start = kStart[std::clamp(fill_origin_, 0, 3)];
      const float dir = fill_clockwise_ ? -1.0f : 1.0f;
      const float sweep = 360.0f * f;
      float steps[8];
      int n = 0;
      steps[n++] = 0;
      float corners[4];
      int nc = 0;
      for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
        // Angle from the start to this corner, measured along the sweep. A quarter fill clockwise
        // from the top sweeps 90 degrees: the 45 degree corner lies at 45 and is kept, the 135
        // degree one wraps to 315 and is not.
        const float s = Mathf::Repeat360(dir > 0 ? corner - start : start - corner);
        // A corner inside the sweep needs its own vertex, or the fan's edge would cut straight
        // across it. One exactly at the end is left out because the closing step already lands
        // there.
        if (s > 0 && s < sweep) corners[nc++] = s;
      }
      // The corners are listed in a fixed order, but the sweep may start at another side or run
      // the other way, so they must be put in sweep order.
      for (int i = 1; i < nc; ++i)  // at most four: an insertion sort
        for (int k = i; k > 0 && corners[k - 1] > corners[k]; --k) std::swap(corners[k - 1], corners[k]);
      for (int i = 0; i < nc; ++i) steps[n++] = corners[i];
      steps[n++] = sweep;
      auto to_local = [&](Vector2 q) { return Vector2{x0 + (q.x + 1) * 0.5f * r.width, y0 + (q.y + 1) * 0.5f * r.height}; };
      auto to_uv = [&](Vector2 q) { return Vector2{uv.U0 + (q.x + 1) * 0.5f * (uv.U1 - uv.U0), uv.V0 + (q.y + 1) * 0.5f * (uv.V1 - uv.V0)}; };
      const uint32_t centre = mesh.AddVertex(to_local({0, 0}), to_uv({0, 0}), c);
      uint32_t prev = 0;
      for (int i = 0; i < n; ++i) {
        const Vector2 q = SquarePoint(start + dir * steps[i]);
        const uint32_t v = mesh.AddVertex(to_local(q), to_uv(q), c);
        if (i > 0) mesh.AddTriangle(centre, prev, v);
        prev = v;
      }
      return;
    }
  }
}

}  // namespace engine
