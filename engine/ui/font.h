// Fonts: FreeType faces, glyph metrics at pixel sizes, and the glyph atlas they are drawn from.
//
//   Result<std::shared_ptr<Font>> f = Font::LoadDefault();   // DejaVu Sans (or another sans face
//   if (!f) Log::Error(f.Error());                           // with Latin and Cyrillic) via fontconfig
//   const Glyph& g = f.Value()->GetGlyph(U'Ж', 32, FontStyle::BOLD);   // metrics only
//   const Glyph& d = f.Value()->RasterizeGlyph(U'Ж', 32, FontStyle::BOLD);  // ...and its ink in the atlas
//
// Font::Default() is the process-wide face the interface uses; it is looked up once (fontconfig's
// search is not free) and shared by every runtime of the process. Measuring works without a
// display: FreeType and fontconfig need none, and the atlas keeps its pixels on the CPU side until
// the renderer uploads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/result.h"
#include "engine/ui/glyph_atlas.h"

namespace engine {

enum class FontStyle { NORMAL = 0, BOLD = 1 };

// One glyph at one pixel size. Distances are in pixels, y up from the baseline.
struct Glyph {
  float Advance = 0;       // pen movement after the glyph
  int Left = 0, Top = 0;   // bitmap offset from the pen position: left bearing, top above baseline
  int Width = 0, Height = 0;
  uint32_t GlyphIndex = 0;
  bool Rasterized = false;
  AtlasRegion Region{};    // where the ink is, once rasterized (width or height 0: no ink)
};

// Vertical metrics of a face at a pixel size, in pixels (descender is negative).
struct FontMetrics {
  float Ascender = 0, Descender = 0, LineHeight = 0;
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Opens the faces in these files. Without a bold file, bold glyphs are emboldened regular ones.
  static Result<std::shared_ptr<Font>> Load(const std::string& regular_path, const std::string& bold_path = {});
  // Finds a sans face with Latin and Cyrillic letters (DejaVu Sans first) and its bold face with
  // fontconfig. BRANNOC_FONT (a font file) overrides the search. The error names the package to
  // install.
  static Result<std::shared_ptr<Font>> LoadDefault();
  // The shared default face, loaded on first use; null when none is usable (the reason is logged
  // once and kept in DefaultError()).
  static std::shared_ptr<Font> Default();
  static const std::string& DefaultError();

  const std::string& RegularPath() const { return regular_path_; }
  const std::string& BoldPath() const { return bold_path_; }
  const std::string& FamilyName() const { return family_; }
  bool HasCodePoint(char32_t c) const;

  // Pixel sizes are clamped to 1..kMaxPixelSize.
  static constexpr int kMaxPixelSize = 512;
  FontMetrics Metrics(int pixel_size, FontStyle style);
  const Glyph& GetGlyph(char32_t c, int pixel_size, FontStyle style);
  // The glyph with its ink placed in the atlas (done once per glyph and size).
  const Glyph& RasterizeGlyph(char32_t c, int pixel_size, FontStyle style);
  float Kerning(const Glyph& left, const Glyph& right, int pixel_size, FontStyle style);

  GlyphAtlas& Atlas() { return atlas_; }

 private:
  struct Faces;
  Font();
  void Select(int pixel_size, FontStyle style);
  Glyph& Entry(char32_t c, int pixel_size, FontStyle style);

  std::unique_ptr<Faces> faces_;
  std::string regular_path_, bold_path_, family_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::unordered_map<uint32_t, FontMetrics> metrics_;
  std::unordered_map<uint64_t, float> kerning_;  // FreeType's look-up is the slow part of a layout
  GlyphAtlas atlas_;
};

}  // namespace engine
