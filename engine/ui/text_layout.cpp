/*
 * Turns UTF-8 text into placed glyphs and aligned lines. LayoutText decodes the text, picks a size
 * and calls LayoutAtSize, which breaks the text into lines in one pass, decides how many to keep,
 * aligns them and converts pixels back to layout units. Best fit repeats that whole layout for
 * each candidate size and reads its Fits flag. MeasureText takes the same path with the rectangle
 * removed, and CaretPosition only reads a finished layout.
 */
#include "engine/ui/text_layout.h"

#include <cmath>
#include <limits>

#include "engine/ui/utf8.h"

namespace engine {

namespace {

bool IsBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Both helpers rely on TextAnchor listing its values row by row: MIDDLE_RIGHT is 5, so 5 % 3 = 2
// (right) and 5 / 3 = 1 (middle).
int Horizontal(TextAnchor a) { return int(a) % 3; }  // 0 left, 1 centre, 2 right
int Vertical(TextAnchor a) { return int(a) / 3; }    // 0 top, 1 middle, 2 bottom

// Everything is first computed in pixels at the chosen pixel size, then divided by the scale.
TextLayout LayoutAtSize(const std::u32string& text, const TextSettings& s, Font& font, float size) {
  const float scale = s.Scale > 0 ? s.Scale : 1.0f;
  TextLayout out;
  out.FontSize = size;
  // Glyphs exist only at whole pixel sizes: size 15 at scale 0.5 is 7.5 and becomes 8 pixels,
  // while FontSize still reports 15.
  const int px = std::clamp(int(std::lround(size * scale)), 1, Font::kMaxPixelSize);
  out.PixelSize = px;
  const FontMetrics fm = font.Metrics(px, s.Style);
  const bool wrap = s.HorizontalOverflow == HorizontalWrapMode::WRAP && s.Extents.x > 0;
  const float max_w = wrap ? s.Extents.x * scale : std::numeric_limits<float>::infinity();
  const float box_w = s.Extents.x * scale, box_h = s.Extents.y * scale;

  struct PxLine {
    uint32_t first_glyph, first_index, end_index;
    float width;
  };
  std::vector<PxLine> lines;
  std::vector<PlacedGlyph>& glyphs = out.Glyphs;
  glyphs.reserve(text.size());
  bool forced_break = false;

  uint32_t line_start = 0;          // first glyph of the current line
  uint32_t line_first_index = 0;
  uint32_t break_glyph = 0;         // first glyph after the last run of spaces (0: none)
  bool has_break = false;
  float pen = 0;
  const Glyph* prev = nullptr;

  // The right edge of the last non-space glyph, so trailing spaces add nothing and a line of
  // spaces has width 0. PenX must already count from the start of this line.
  auto line_width = [&](uint32_t from, uint32_t to) {
    float w = 0;
    for (uint32_t i = from; i < to; ++i)
      if (!IsBreakSpace(glyphs[i].CodePoint)) w = glyphs[i].PenX + glyphs[i].Advance;
    return w;
  };
  auto end_line = [&](uint32_t to_glyph, uint32_t end_index) {
    lines.push_back({line_start, line_first_index, end_index, line_width(line_start, to_glyph)});
  };

  // Runs one step past the end so that the last line is closed by the same branch as a line break.
  // Empty text therefore gives one empty line, and a final line break gives an empty line after
  // it.
  for (uint32_t i = 0; i <= text.size(); ++i) {
    const bool at_end = i == text.size();
    const char32_t c = at_end ? 0 : text[i];
    if (at_end || c == U'\n') {
      end_line(uint32_t(glyphs.size()), i);
      for (uint32_t g = line_start; g < glyphs.size(); ++g) glyphs[g].Line = uint32_t(lines.size() - 1);
      line_start = uint32_t(glyphs.size());
      line_first_index = i + 1;
      has_break = false;
      pen = 0;
      prev = nullptr;
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;  // other control characters take no room
    const char32_t shown = c == U'\t' ? U' ' : c;
    const Glyph& g = font.GetGlyph(shown, px, s.Style);
    float kern = prev ? font.Kerning(*prev, g, px, s.Style) : 0.0f;
    // Spaces never start a new line, they hang past the edge. The first glyph of a line is
    // accepted however narrow the box is, so each line takes at least one glyph.
    if (wrap && !IsBreakSpace(c) && glyphs.size() > line_start && pen + kern + g.Advance > max_w + 0.01f) {
      if (has_break && break_glyph > line_start) {
        // Move the last word down to a new line.
        uint32_t last_kept = break_glyph;
        while (last_kept > line_start && IsBreakSpace(glyphs[last_kept - 1].CodePoint)) --last_kept;
        // The index range leaves out the spaces at the break: when "cd" of "ab cd" moves down,
        // this line covers indices 0 to 2 and the next one starts at 3.
        const uint32_t end_index = last_kept > line_start ? glyphs[last_kept - 1].Index + 1 : glyphs[line_start].Index;
        lines.push_back({line_start, line_first_index, end_index, line_width(line_start, break_glyph)});
        for (uint32_t k = line_start; k < break_glyph; ++k) glyphs[k].Line = uint32_t(lines.size() - 1);
        const bool word_started = break_glyph < glyphs.size();
        // Rebases the moved word to start at 0: with its first glyph at 50 and the pen at 74, the
        // glyph goes to 0 and the pen to 24.
        const float shift = word_started ? glyphs[break_glyph].PenX : pen;
        for (uint32_t k = break_glyph; k < glyphs.size(); ++k) glyphs[k].PenX -= shift;
        pen -= shift;
        line_start = break_glyph;
        line_first_index = word_started ? glyphs[break_glyph].Index : i;
      } else {
        // A word wider than the line: break inside it.
        end_line(uint32_t(glyphs.size()), i);
        for (uint32_t k = line_start; k < glyphs.size(); ++k) glyphs[k].Line = uint32_t(lines.size() - 1);
        line_start = uint32_t(glyphs.size());
        line_first_index = i;
        pen = 0;
        // A broken word clears Fits below, which makes best fit try a smaller size.
        forced_break = true;
      }
      has_break = false;
      kern = 0;
    }
    PlacedGlyph pg;
    pg.CodePoint = shown;
    pg.Index = i;
    pg.PenX = pen + kern;
    pg.Advance = g.Advance;
    pg.Glyph = &g;
    pen = pg.PenX + g.Advance;
    glyphs.push_back(pg);
    prev = &g;
    if (IsBreakSpace(c)) {
      break_glyph = uint32_t(glyphs.size());  // a following word may move down from here
      has_break = true;
    }
  }

  // Vertical extent and truncation.
  const float line_h = fm.LineHeight * s.LineSpacing;
  const float ink_h = fm.Ascender - fm.Descender;
  // The first line counts only its ink, each further one a full line step: ink 40 and step 48 give
  // 40 + 2 * 48 = 136 for three lines.
  auto block_h = [&](size_t n) { return n == 0 ? 0.0f : ink_h + float(n - 1) * line_h; };
  size_t kept = lines.size();
  const bool bounded_h = box_h > 0;
  if (bounded_h) {
    size_t fitting = lines.size();
    while (fitting > 1 && block_h(fitting) > box_h + 0.5f) --fitting;
    // Judged on all the lines, not the kept ones, so a layout that had to be truncated still
    // counts as not fitting.
    out.Fits = block_h(lines.size()) <= box_h + 0.5f;
    if (s.VerticalOverflow == VerticalWrapMode::TRUNCATE && fitting < lines.size()) {
      kept = fitting;  // the first line always shows
      out.Truncated = true;
    }
  }
  float widest = 0;
  for (size_t l = 0; l < kept; ++l) widest = std::max(widest, lines[l].width);
  if (!wrap && box_w > 0 && widest > box_w + 0.5f) out.Fits = false;
  if (wrap && forced_break) out.Fits = false;

  const float height = block_h(kept);
  float top_gap = 0;
  if (Vertical(s.Alignment) == 1) top_gap = (box_h - height) * 0.5f;
  else if (Vertical(s.Alignment) == 2) top_gap = box_h - height;
  // With y up, the baseline lies one ascender below the top of the block: box 200, block 136,
  // middle, ascender 30 gives 200 - 32 - 30 = 138. A block taller than the box gets a negative gap
  // and sticks out.
  const float first_baseline = std::round(box_h - top_gap - fm.Ascender);

  const float inv = 1.0f / scale;
  out.Lines.reserve(kept);
  uint32_t glyph_end = kept < lines.size() ? lines[kept].first_glyph : uint32_t(glyphs.size());
  for (size_t l = 0; l < kept; ++l) {
    const PxLine& pl = lines[l];
    float x = 0;
    if (Horizontal(s.Alignment) == 1) x = std::round((box_w - pl.width) * 0.5f);
    else if (Horizontal(s.Alignment) == 2) x = std::round(box_w - pl.width);
    TextLine tl;
    tl.FirstGlyph = pl.first_glyph;
    tl.GlyphCount = (l + 1 < lines.size() ? lines[l + 1].first_glyph : uint32_t(glyphs.size())) - pl.first_glyph;
    tl.FirstIndex = pl.first_index;
    tl.EndIndex = pl.end_index;
    tl.X = x * inv;
    tl.Width = pl.width * inv;
    // Rounds the total offset, not the step, so errors don't add up: a step of 20.4 gives offsets
    // 0, 20 and 41.
    tl.Baseline = (first_baseline - std::round(float(l) * line_h)) * inv;
    out.Lines.push_back(tl);
  }
  glyphs.resize(glyph_end);
  for (PlacedGlyph& g : glyphs) {
    // PenX stays relative to its line's start; the alignment offset is only in the line's X, and a
    // reader has to add the two.
    g.PenX *= inv;
    g.Advance *= inv;
  }
  out.Size = {widest * inv, height * inv};
  out.Ascender = fm.Ascender * inv;
  out.Descender = fm.Descender * inv;
  out.LineHeight = line_h * inv;
  return out;
}

}  // namespace

TextLayout LayoutText(std::string_view utf8, const TextSettings& s) {
  std::shared_ptr<Font> font = s.Font ? s.Font : Font::Default();
  TextLayout out;
  out.Text = Utf8Decode(utf8);
  if (!font) {
    out.Fits = false;
    return out;
  }
  // The layout result replaces the whole of `out`, so the text is kept aside and put back at the
  // end.
  std::u32string text = std::move(out.Text);
  if (s.BestFit) {
    int lo = int(std::ceil(std::min(s.MinSize, s.MaxSize)));
    int hi = int(std::floor(std::max(s.MinSize, s.MaxSize)));
    lo = std::max(lo, 1);
    hi = std::max(hi, lo);
    // Stays the answer when no size fits, so the smallest size is used even if it overflows.
    int best = lo;
    // Fitting only gets harder as the size grows: the largest fitting size is found by bisection.
    int a = lo, b = hi;
    // With sizes 20 to 60 and 33 the largest that fits, this tries 40, 29, 34, 31, 32 and 33.
    while (a <= b) {
      const int mid = a + (b - a) / 2;
      if (LayoutAtSize(text, s, *font, float(mid)).Fits) {
        best = mid;
        a = mid + 1;
      } else {
        b = mid - 1;
      }
    }
    out = LayoutAtSize(text, s, *font, float(best));
  } else {
    out = LayoutAtSize(text, s, *font, s.FontSize);
  }
  out.Text = std::move(text);
  return out;
}

Vector2 MeasureText(std::string_view utf8, const TextSettings& s) {
  TextSettings free = s;
  // Zero extents switch off wrapping and both size checks. Best fit must go too: with nothing to
  // overflow it would pick the largest size.
  free.Extents = {};
  free.BestFit = false;
  free.HorizontalOverflow = HorizontalWrapMode::OVERFLOW;
  free.VerticalOverflow = VerticalWrapMode::OVERFLOW;
  return LayoutText(utf8, free).Size;
}

Vector2 CaretPosition(const TextLayout& layout, size_t index) {
  if (layout.Lines.empty()) return {};
  const TextLine* line = &layout.Lines.front();
  // Line starts ascend, so the last match wins. In "ab\ncd" index 2 is the break itself: it stays
  // on the first line, and the caret stands after "b".
  for (const TextLine& l : layout.Lines)
    if (index >= l.FirstIndex) line = &l;
  for (uint32_t k = 0; k < line->GlyphCount; ++k) {
    const PlacedGlyph& g = layout.Glyphs[line->FirstGlyph + k];
    if (g.Index >= index) return {line->X + g.PenX, line->Baseline};
  }
  if (line->GlyphCount == 0) return {line->X, line->Baseline};
  const PlacedGlyph& last = layout.Glyphs[line->FirstGlyph + line->GlyphCount - 1];
  return {line->X + last.PenX + last.Advance, line->Baseline};
}

}  // namespace engine
