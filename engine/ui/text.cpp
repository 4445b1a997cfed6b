/*
 * Lays out a string, caches the result, and emits its glyphs and an optional caret as textured
 * rectangles. The setters only store values; Layout compares the current text, font and settings
 * with those behind the cache and rebuilds on a difference. PrepareGlyphs and PopulateMesh both
 * work from that layout. Glyph places change when the atlas starts over, so PrepareGlyphs has to
 * come before the meshes are filled.
 */
#include "engine/ui/text.h"

#include <algorithm>

#include "engine/render/texture.h"
#include "engine/scene/field_codec.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_lookup.h"
#include "engine/ui/utf8.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Text) {
  r.Property("Color", &Text::GetColor, &Text::SetColor);
  r.Property("RaycastTarget", &Text::RaycastTarget, &Text::SetRaycastTarget);
  r.Property("Text", &Text::GetText, &Text::SetText);
  r.Property("FontSize", &Text::FontSize, &Text::SetFontSize);
  r.Property("FontStyle", &Text::GetFontStyle, &Text::SetFontStyle);
  r.Property("Alignment", &Text::Alignment, &Text::SetAlignment);
  r.Property("HorizontalOverflow", &Text::HorizontalOverflow, &Text::SetHorizontalOverflow);
  r.Property("VerticalOverflow", &Text::VerticalOverflow, &Text::SetVerticalOverflow);
  r.Property("LineSpacing", &Text::LineSpacing, &Text::SetLineSpacing);
  // SetBestFit is overloaded, so the cast picks the one-argument form.
  r.Property("BestFit", &Text::BestFit, static_cast<void (Text::*)(bool)>(&Text::SetBestFit));
  r.Property("BestFitMinSize", &Text::BestFitMinSize, &Text::SetBestFitMinSize);
  r.Property("BestFitMaxSize", &Text::BestFitMaxSize, &Text::SetBestFitMaxSize);
}

namespace {
// Covers each field that Text::Settings fills. A setting added there must be compared here too, or
// a change to it would leave the old layout in use.
bool SameSettings(const TextSettings& a, const TextSettings& b) {
  return a.Font == b.Font && a.FontSize == b.FontSize && a.Style == b.Style && a.Scale == b.Scale &&
         a.Alignment == b.Alignment && a.HorizontalOverflow == b.HorizontalOverflow &&
         a.VerticalOverflow == b.VerticalOverflow && a.LineSpacing == b.LineSpacing && a.BestFit == b.BestFit &&
         a.MinSize == b.MinSize && a.MaxSize == b.MaxSize && a.Extents == b.Extents;
}
}  // namespace

void Text::SetText(std::string text) { text_ = std::move(text); }

float Text::CanvasScale() const {
  if (GetObject().IsTemplate()) return 1;
  const RectTransform* rt = FindExact<RectTransform>(GetObject());
  const Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
  // Without a canvas the scale is 1, so text can still be measured.
  return canvas ? canvas->ScaleFactor() : 1.0f;
}

TextSettings Text::Settings(Vector2 extents) const {
  TextSettings s;
  s.Font = font_ ? font_ : Font::Default();
  s.FontSize = float(font_size_);
  s.Style = style_;
  s.Scale = CanvasScale();
  s.Alignment = alignment_;
  s.HorizontalOverflow = horizontal_;
  s.VerticalOverflow = vertical_;
  s.LineSpacing = line_spacing_;
  s.BestFit = best_fit_;
  s.MinSize = float(min_size_);
  s.MaxSize = float(max_size_);
  s.Extents = extents;
  return s;
}

const TextLayout& Text::Layout() {
  const engine::Rect r = GetRectTransform().GetRect();
  TextSettings s = Settings({r.width, r.height});
  // Taken before the settings are moved into the cache below.
  const Font* font = s.Font.get();
  // A restarted atlas keeps the layout valid: only the glyphs' places changed, and those are
  // looked up again when drawing.
  if (!layout_valid_ || layout_text_ != text_ || layout_font_ != font || !SameSettings(layout_settings_, s)) {
    layout_ = LayoutText(text_, s);
    layout_text_ = text_;
    // PrepareGlyphs and PopulateMesh read the style and scale from this copy, so they match what
    // the layout was built with.
    layout_settings_ = std::move(s);
    layout_font_ = font;
    layout_valid_ = true;
  }
  return layout_;
}

// Measures with zero extents and outside the cache, so asking for a size does not displace the
// layout made for the real rectangle.
float Text::PreferredWidth() { return MeasureText(text_, Settings({})).x; }
float Text::PreferredHeight() { return MeasureText(text_, Settings({})).y; }

void Text::SetCaret(bool visible, size_t index, engine::Color color, float width) {
  caret_visible_ = visible;
  caret_index_ = index;
  caret_color_ = color;
  caret_width_ = width;
}

Texture* Text::MainTexture() {
  std::shared_ptr<Font> font = font_ ? font_ : Font::Default();
  return font ? font->Atlas().GetTexture().get() : nullptr;
}

void Text::PrepareGlyphs() {
  std::shared_ptr<Font> font = font_ ? font_ : Font::Default();
  if (!font) return;
  const TextLayout& layout = Layout();
  for (const PlacedGlyph& g : layout.Glyphs)
    if (g.CodePoint != U' ' && !(g.Glyph && g.Glyph->Rasterized))
      font->RasterizeGlyph(g.CodePoint, layout.PixelSize, layout_settings_.Style);
}

void Text::PopulateMesh(UiMesh& mesh, const engine::Rect& rect) {
  std::shared_ptr<Font> font = font_ ? font_ : Font::Default();
  if (!font) return;
  const TextLayout& layout = Layout();
  const engine::Color c = color_ * Tint();
  GlyphAtlas& atlas = font->Atlas();
  // Glyph images are measured in pixels and the mesh in canvas units: at scale 2 an image 30
  // pixels wide covers 15 units. A scale of zero or less counts as 1, which avoids dividing by
  // zero.
  const float inv = 1.0f / (layout_settings_.Scale > 0 ? layout_settings_.Scale : 1.0f);
  const float shift = clip_x_ ? scroll_x_ : 0.0f;
  const float left = rect.x, right = rect.x + rect.width;
  for (const TextLine& line : layout.Lines) {
    for (uint32_t k = 0; k < line.GlyphCount; ++k) {
      const PlacedGlyph& pg = layout.Glyphs[line.FirstGlyph + k];
      if (pg.CodePoint == U' ') continue;
      // The layout points at the font's entry for the glyph; it is placed already unless the
      // atlas started over since.
      const Glyph& g = pg.Glyph && pg.Glyph->Rasterized ? *pg.Glyph
                                                        : font->RasterizeGlyph(pg.CodePoint, layout.PixelSize, layout_settings_.Style);
      // Glyphs without an image draw nothing, and a zero width would also break the division for
      // du below.
      if (g.Width == 0 || g.Height == 0) continue;
      const float aw = float(atlas.Width()), ah = float(atlas.Height());
      // Line and pen positions are already in canvas units, so only the glyph's own offset is
      // scaled. With rect.x = -50, line.X = 10, PenX = 20, Left = 4, scale 2 and no shift, x0 is
      // -18.
      float x0 = rect.x + line.X + pg.PenX + float(g.Left) * inv - shift;
      const float y1 = rect.y + line.Baseline + float(g.Top) * inv;
      float x1 = x0 + float(g.Width) * inv;
      const float y0 = y1 - float(g.Height) * inv;
      float u0 = float(g.Region.X) / aw, u1 = float(g.Region.X + g.Region.Width) / aw;
      if (clip_x_) {
        // A glyph across an edge keeps the part of its image inside.
        if (x1 <= left || x0 >= right) continue;
        // Texture distance per canvas unit, taken from the uncut glyph so that both cuts can use
        // it. For x from -5 to 15, u from 0.10 to 0.30 and left = 0, du is 0.01 and u0 becomes
        // 0.15. Each cut must adjust u before it overwrites x.
        const float du = (u1 - u0) / (x1 - x0);
        if (x0 < left) u0 += (left - x0) * du, x0 = left;
        if (x1 > right) u1 -= (x1 - right) * du, x1 = right;
      }
      mesh.AddRect(x0, y0, x1, y1, u0, float(g.Region.Y) / ah, u1, float(g.Region.Y + g.Region.Height) / ah, c);
    }
  }
  if (caret_visible_) {
    const Vector2 p = CaretPosition(layout, caret_index_);
    const AtlasRegion w = atlas.WhiteRegion();
    // The caret samples one point in the middle of the atlas's white region, so it takes its plain
    // colour and shares the glyphs' texture and mesh.
    const float u = (float(w.X) + float(w.Width) * 0.5f) / float(atlas.Width());
    const float v = (float(w.Y) + float(w.Height) * 0.5f) / float(atlas.Height());
    const float half = caret_width_ * 0.5f;
    const float x = rect.x + p.x - shift;
    float x0 = x - half, x1 = x + half;
    if (clip_x_) x0 = std::max(x0, left), x1 = std::min(x1, right);
    // Clipping can turn the caret inside out, which means it lies wholly outside: at x = 110 with
    // width 2 and right = 100, x0 is 109 and x1 is 100, so nothing is added.
    if (x1 > x0) mesh.AddRect(x0, rect.y + p.y + layout.Descender, x1, rect.y + p.y + layout.Ascender, u, v, u, v, caret_color_);
  }
}

}  // namespace engine
