// Laying text out in a rectangle: lines, wrapping, alignment, line spacing and best fit, without
// drawing anything (the Text component turns the result into quads).
//
//   TextSettings s;
//   s.Font = Font::Default(); s.FontSize = 40; s.Extents = {600, 200};
//   s.Alignment = TextAnchor::MIDDLE_CENTER; s.BestFit = true; s.MinSize = 20; s.MaxSize = 60;
//   TextLayout layout = LayoutText("Привет, мир", s);
//   layout.Lines.size(); layout.Size; layout.FontSize;    // what was chosen
//   Vector2 natural = MeasureText("Score", s);            // one unwrapped block, no rectangle
//
// Units are the caller's ("layout units", the canvas's units for the Text component); glyphs are
// measured at font_size × scale pixels and the results divided back by scale, so text measured for
// a canvas scaled by 0.5 is measured with the glyphs the screen will show. Positions are relative
// to the rectangle's bottom-left corner, y up. Invalid UTF-8 lays out as U+FFFD.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/font.h"

namespace engine {

enum class TextAnchor {
  UPPER_LEFT, UPPER_CENTER, UPPER_RIGHT,
  MIDDLE_LEFT, MIDDLE_CENTER, MIDDLE_RIGHT,
  LOWER_LEFT, LOWER_CENTER, LOWER_RIGHT
};
enum class HorizontalWrapMode { WRAP, OVERFLOW };
enum class VerticalWrapMode { TRUNCATE, OVERFLOW };

struct TextSettings {
  std::shared_ptr<engine::Font> Font{};     // the default face when null
  float FontSize = 14;
  FontStyle Style = FontStyle::NORMAL;
  float Scale = 1;                  // pixels per layout unit
  TextAnchor Alignment = TextAnchor::UPPER_LEFT;
  HorizontalWrapMode HorizontalOverflow = HorizontalWrapMode::WRAP;
  VerticalWrapMode VerticalOverflow = VerticalWrapMode::TRUNCATE;
  float LineSpacing = 1;           // multiplies the face's line height
  bool BestFit = false;            // the largest whole size in [MinSize, MaxSize] that fits
  float MinSize = 10, MaxSize = 40;
  Vector2 Extents{};                // the rectangle's width and height
};

// One laid-out code point (spaces included, line breaks not).
struct PlacedGlyph {
  char32_t CodePoint = 0;
  uint32_t Index = 0;      // position in the decoded text, in code points
  uint32_t Line = 0;
  float PenX = 0;         // where the pen stood before it, from the rectangle's left
  float Advance = 0;
  const engine::Glyph* Glyph = nullptr;  // metrics at the pixel size below; null when the font is missing
};

struct TextLine {
  uint32_t FirstGlyph = 0, GlyphCount = 0;
  uint32_t FirstIndex = 0, EndIndex = 0;  // code point range, break characters excluded
  float X = 0;             // left edge of the line's ink box after alignment
  float Width = 0;         // without trailing spaces
  float Baseline = 0;      // y of the baseline
};

struct TextLayout {
  std::vector<PlacedGlyph> Glyphs{};
  std::vector<TextLine> Lines{};
  Vector2 Size{};          // widest line, height of the kept lines (ascender to last descender)
  float FontSize = 0;     // the size used (best fit may choose one)
  int PixelSize = 0;      // glyphs are this many pixels tall
  float Ascender = 0, Descender = 0, LineHeight = 0;  // layout units at that size
  bool Fits = true;        // every line and every glyph fits the rectangle
  bool Truncated = false;  // lines were dropped
  std::u32string Text{};   // the decoded text
};

TextLayout LayoutText(std::string_view utf8, const TextSettings& settings);
// The size of the text laid out without a rectangle: no wrapping, lines only at line breaks.
Vector2 MeasureText(std::string_view utf8, const TextSettings& settings);
// Where a caret before code point `index` stands: x from the rectangle's left, and the line's
// baseline. Past the end it stands after the last glyph.
Vector2 CaretPosition(const TextLayout& layout, size_t index);

}  // namespace engine
