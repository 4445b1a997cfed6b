#include "engine/ui/text_layout.h"

#include <cmath>
#include <limits>

#include "engine/ui/utf8.h"

namespace engine {

namespace {

bool IsBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

int Horizontal(TextAnchor a) { return int(a) % 3; }  // 0 left, 1 centre, 2 right
int Vertical(TextAnchor a) { return int(a) / 3; }    // 0 top, 1 middle, 2 bottom

// Everything is first computed in pixels at the chosen pixel size, then divided by the scale.
TextLayout LayoutAtSize(const std::u32string& text, const TextSettings& s, Font& font, float size) {
  const float scale = s.scale > 0 ? s.scale : 1.0f;
  TextLayout out;
  out.font_size = size;
  const int px = std::clamp(int(std::lround(size * scale)), 1, Font::kMaxPixelSize);
  out.pixel_size = px;
  const FontMetrics fm = font.Metrics(px, s.style);
  const bool wrap = s.horizontal_overflow == HorizontalWrapMode::WRAP && s.extents.x > 0;
  const float max_w = wrap ? s.extents.x * scale : std::numeric_limits<float>::infinity();
  const float box_w = s.extents.x * scale, box_h = s.extents.y * scale;

  struct PxLine {
    uint32_t first_glyph, first_index, end_index;
    float width;
  };
  std::vector<PxLine> lines;
  std::vector<PlacedGlyph>& glyphs = out.glyphs;
  glyphs.reserve(text.size());
  bool forced_break = false;

  uint32_t line_start = 0;          // first glyph of the current line
  uint32_t line_first_index = 0;
  uint32_t break_glyph = 0;         // first glyph after the last run of spaces (0: none)
  bool has_break = false;
  float pen = 0;
  const Glyph* prev = nullptr;

  auto line_width = [&](uint32_t from, uint32_t to) {
    float w = 0;
    for (uint32_t i = from; i < to; ++i)
      if (!IsBreakSpace(glyphs[i].code_point)) w = glyphs[i].pen_x + glyphs[i].advance;
    return w;
  };
  auto end_line = [&](uint32_t to_glyph, uint32_t end_index) {
    lines.push_back({line_start, line_first_index, end_index, line_width(line_start, to_glyph)});
  };

  for (uint32_t i = 0; i <= text.size(); ++i) {
    const bool at_end = i == text.size();
    const char32_t c = at_end ? 0 : text[i];
    if (at_end || c == U'\n') {
      end_line(uint32_t(glyphs.size()), i);
      for (uint32_t g = line_start; g < glyphs.size(); ++g) glyphs[g].line = uint32_t(lines.size() - 1);
      line_start = uint32_t(glyphs.size());
      line_first_index = i + 1;
      has_break = false;
      pen = 0;
      prev = nullptr;
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;  // other control characters take no room
    const char32_t shown = c == U'\t' ? U' ' : c;
    const Glyph& g = font.GetGlyph(shown, px, s.style);
    float kern = prev ? font.Kerning(*prev, g, px, s.style) : 0.0f;
    if (wrap && !IsBreakSpace(c) && glyphs.size() > line_start && pen + kern + g.advance > max_w + 0.01f) {
      if (has_break && break_glyph > line_start) {
        // Move the last word down to a new line.
        uint32_t last_kept = break_glyph;
        while (last_kept > line_start && IsBreakSpace(glyphs[last_kept - 1].code_point)) --last_kept;
        const uint32_t end_index = last_kept > line_start ? glyphs[last_kept - 1].index + 1 : glyphs[line_start].index;
        lines.push_back({line_start, line_first_index, end_index, line_width(line_start, break_glyph)});
        for (uint32_t k = line_start; k < break_glyph; ++k) glyphs[k].line = uint32_t(lines.size() - 1);
        const bool word_started = break_glyph < glyphs.size();
        const float shift = word_started ? glyphs[break_glyph].pen_x : pen;
        for (uint32_t k = break_glyph; k < glyphs.size(); ++k) glyphs[k].pen_x -= shift;
        pen -= shift;
        line_start = break_glyph;
        line_first_index = word_started ? glyphs[break_glyph].index : i;
      } else {
        // A word wider than the line: break inside it.
        end_line(uint32_t(glyphs.size()), i);
        for (uint32_t k = line_start; k < glyphs.size(); ++k) glyphs[k].line = uint32_t(lines.size() - 1);
        line_start = uint32_t(glyphs.size());
        line_first_index = i;
        pen = 0;
        forced_break = true;
      }
      has_break = false;
      kern = 0;
    }
    PlacedGlyph pg;
    pg.code_point = shown;
    pg.index = i;
    pg.pen_x = pen + kern;
    pg.advance = g.advance;
    pg.glyph = &g;
    pen = pg.pen_x + g.advance;
    glyphs.push_back(pg);
    prev = &g;
    if (IsBreakSpace(c)) {
      break_glyph = uint32_t(glyphs.size());  // a following word may move down from here
      has_break = true;
    }
  }

  // Vertical extent and truncation.
  const float line_h = fm.line_height * s.line_spacing;
  const float ink_h = fm.ascender - fm.descender;
  auto block_h = [&](size_t n) { return n == 0 ? 0.0f : ink_h + float(n - 1) * line_h; };
  size_t kept = lines.size();
  const bool bounded_h = box_h > 0;
  if (bounded_h) {
    size_t fitting = lines.size();
    while (fitting > 1 && block_h(fitting) > box_h + 0.5f) --fitting;
    out.fits = block_h(lines.size()) <= box_h + 0.5f;
    if (s.vertical_overflow == VerticalWrapMode::TRUNCATE && fitting < lines.size()) {
      kept = fitting;  // the first line always shows
      out.truncated = true;
    }
  }
  float widest = 0;
  for (size_t l = 0; l < kept; ++l) widest = std::max(widest, lines[l].width);
  if (!wrap && box_w > 0 && widest > box_w + 0.5f) out.fits = false;
  if (wrap && forced_break) out.fits = false;

  const float height = block_h(kept);
  float top_gap = 0;
  if (Vertical(s.alignment) == 1) top_gap = (box_h - height) * 0.5f;
  else if (Vertical(s.alignment) == 2) top_gap = box_h - height;
  const float first_baseline = std::round(box_h - top_gap - fm.ascender);

  const float inv = 1.0f / scale;
  out.lines.reserve(kept);
  uint32_t glyph_end = kept < lines.size() ? lines[kept].first_glyph : uint32_t(glyphs.size());
  for (size_t l = 0; l < kept; ++l) {
    const PxLine& pl = lines[l];
    float x = 0;
    if (Horizontal(s.alignment) == 1) x = std::round((box_w - pl.width) * 0.5f);
    else if (Horizontal(s.alignment) == 2) x = std::round(box_w - pl.width);
    TextLine tl;
    tl.first_glyph = pl.first_glyph;
    tl.glyph_count = (l + 1 < lines.size() ? lines[l + 1].first_glyph : uint32_t(glyphs.size())) - pl.first_glyph;
    tl.first_index = pl.first_index;
    tl.end_index = pl.end_index;
    tl.x = x * inv;
    tl.width = pl.width * inv;
    tl.baseline = (first_baseline - std::round(float(l) * line_h)) * inv;
    out.lines.push_back(tl);
  }
  glyphs.resize(glyph_end);
  for (PlacedGlyph& g : glyphs) {
    g.pen_x *= inv;
    g.advance *= inv;
  }
  out.size = {widest * inv, height * inv};
  out.ascender = fm.ascender * inv;
  out.descender = fm.descender * inv;
  out.line_height = line_h * inv;
  return out;
}

}  // namespace

TextLayout LayoutText(std::string_view utf8, const TextSettings& s) {
  std::shared_ptr<Font> font = s.font ? s.font : Font::Default();
  TextLayout out;
  out.text = Utf8Decode(utf8);
  if (!font) {
    out.fits = false;
    return out;
  }
  std::u32string text = std::move(out.text);
  if (s.best_fit) {
    int lo = int(std::ceil(std::min(s.min_size, s.max_size)));
    int hi = int(std::floor(std::max(s.min_size, s.max_size)));
    lo = std::max(lo, 1);
    hi = std::max(hi, lo);
    int best = lo;
    // Fitting only gets harder as the size grows: the largest fitting size is found by bisection.
    int a = lo, b = hi;
    while (a <= b) {
      const int mid = a + (b - a) / 2;
      if (LayoutAtSize(text, s, *font, float(mid)).fits) {
        best = mid;
        a = mid + 1;
      } else {
        b = mid - 1;
      }
    }
    out = LayoutAtSize(text, s, *font, float(best));
  } else {
    out = LayoutAtSize(text, s, *font, s.font_size);
  }
  out.text = std::move(text);
  return out;
}

Vector2 MeasureText(std::string_view utf8, const TextSettings& s) {
  TextSettings free = s;
  free.extents = {};
  free.best_fit = false;
  free.horizontal_overflow = HorizontalWrapMode::OVERFLOW;
  free.vertical_overflow = VerticalWrapMode::OVERFLOW;
  return LayoutText(utf8, free).size;
}

Vector2 CaretPosition(const TextLayout& layout, size_t index) {
  if (layout.lines.empty()) return {};
  const TextLine* line = &layout.lines.front();
  for (const TextLine& l : layout.lines)
    if (index >= l.first_index) line = &l;
  for (uint32_t k = 0; k < line->glyph_count; ++k) {
    const PlacedGlyph& g = layout.glyphs[line->first_glyph + k];
    if (g.index >= index) return {line->x + g.pen_x, line->baseline};
  }
  if (line->glyph_count == 0) return {line->x, line->baseline};
  const PlacedGlyph& last = layout.glyphs[line->first_glyph + line->glyph_count - 1];
  return {line->x + last.pen_x + last.advance, line->baseline};
}

}  // namespace engine
