/*
 * Opens a regular face and an optional bold one with FreeType, then serves metrics, kerning and
 * glyph images from caches keyed by pixel size and style. The default face comes from an
 * environment variable or a fontconfig search and is shared by the process. A glyph is measured
 * first, and its ink enters the atlas when it is first rasterized. FreeType keeps one current size
 * per face, so a cache miss calls Select() before reading the face. When the atlas restarts, the
 * other glyphs are marked as not rasterized and placed again on demand.
 */
#include "engine/ui/font.h"

#include <cstdlib>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "engine/core/log.h"

namespace engine {

namespace {
constexpr char kInstallHint[] =
    "install the package fonts-dejavu-core (apt-get install fonts-dejavu-core), or point BRANNOC_FONT "
    "at a .ttf file";

// Letters the interface must be able to show: the game speaks English and Russian.
constexpr char32_t kRequiredCodePoints[] = {U'A', U'z', U'0', U'Ж', U'я', U'Ё'};

// Packs the code point into bits 0 to 20, the pixel size from bit 21 and the style from bit 40.
// Callers clamp the size to 512 first, so the fields cannot overlap.
uint64_t GlyphKey(char32_t c, int px, FontStyle style) {
  return (uint64_t(style) << 40) | (uint64_t(uint32_t(px)) << 21) | uint64_t(c & 0x1FFFFF);
}
}  // namespace

struct Font::Faces {
  FT_Library Library = nullptr;
  FT_Face Regular = nullptr;
  FT_Face Bold = nullptr;         // null: bold is the regular face emboldened
  int SelectedPx[2] = {0, 0};
  // Faces go before the library, because FT_Done_FreeType frees the faces still open and closing
  // them afterwards would touch freed memory.
  ~Faces() {
    if (Bold) FT_Done_Face(Bold);
    if (Regular) FT_Done_Face(Regular);
    if (Library) FT_Done_FreeType(Library);
  }
  FT_Face Face(FontStyle s) const { return s == FontStyle::BOLD && Bold ? Bold : Regular; }
  bool Synthetic(FontStyle s) const { return s == FontStyle::BOLD && !Bold; }
};

Font::Font() : faces_(std::make_unique<Faces>()) {}
// Defined here, where Faces is complete, as the unique_ptr needs that to delete it.
Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::Load(const std::string& regular_path, const std::string& bold_path) {
  // From here on, a failed return drops the font, and the Faces destructor closes whatever was
  // opened.
  std::shared_ptr<Font> font(new Font());
  Faces& f = *font->faces_;
  if (FT_Init_FreeType(&f.Library) != 0) return Result<std::shared_ptr<Font>>::Failure("FreeType could not start");
  if (FT_New_Face(f.Library, regular_path.c_str(), 0, &f.Regular) != 0 || !f.Regular) {
    f.Regular = nullptr;
    return Result<std::shared_ptr<Font>>::Failure("\"" + regular_path + "\" is not a font file FreeType can read");
  }
  if (!FT_IS_SCALABLE(f.Regular)) return Result<std::shared_ptr<Font>>::Failure("\"" + regular_path + "\" is not a scalable font");
  // Must come before the HasCodePoint() checks below, which look up Unicode values in the selected
  // charmap.
  FT_Select_Charmap(f.Regular, FT_ENCODING_UNICODE);
  if (!bold_path.empty() && bold_path != regular_path) {
    // A bold file that cannot be opened does not fail the load.
    if (FT_New_Face(f.Library, bold_path.c_str(), 0, &f.Bold) != 0) f.Bold = nullptr;  // emboldened instead
    else FT_Select_Charmap(f.Bold, FT_ENCODING_UNICODE);
  }
  font->regular_path_ = regular_path;
  font->bold_path_ = f.Bold ? bold_path : std::string();
  font->family_ = f.Regular->family_name ? f.Regular->family_name : "";
  for (char32_t c : kRequiredCodePoints)
    if (!font->HasCodePoint(c))
      return Result<std::shared_ptr<Font>>::Failure("\"" + regular_path + "\" lacks Latin or Cyrillic letters");
  return font;
}

namespace {
// The file fontconfig matches for `family` in this weight, if it covers the letters we need.
std::string MatchFile(FcConfig* config, const char* family, int weight) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Fontconfig returns its closest match even when the family is not installed, so the letters and
  // the weight are checked below.
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  std::string path;
  if (match) {
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    int matched_weight = 0;
    bool covers = FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch;
    for (char32_t c : kRequiredCodePoints) covers = covers && FcCharSetHasChar(charset, FcChar32(c));
    // A bold request accepts demibold or heavier. Anything lighter gives an empty path, and the
    // regular face is emboldened instead.
    const bool weight_ok = FcPatternGetInteger(match, FC_WEIGHT, 0, &matched_weight) == FcResultMatch &&
                           (weight < FC_WEIGHT_BOLD || matched_weight >= FC_WEIGHT_DEMIBOLD);
    // The file name belongs to the match pattern, so it is copied into path before the pattern is
    // destroyed.
    if (covers && weight_ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  return path;
}
}  // namespace

Result<std::shared_ptr<Font>> Font::LoadDefault() {
  if (const char* env = std::getenv("BRANNOC_FONT"); env && *env) {
    const char* bold = std::getenv("BRANNOC_FONT_BOLD");
    auto r = Load(env, bold ? bold : "");
    if (!r) return Result<std::shared_ptr<Font>>::Failure("No usable font: BRANNOC_FONT: " + r.Error() + "; " + kInstallHint);
    return r;
  }
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return Result<std::shared_ptr<Font>>::Failure(std::string("No usable font: fontconfig could not start; ") + kInstallHint);
  std::string regular, bold;
  // The first family with a usable regular file ends the search, and bold is sought only in that
  // family so the two weights belong together.
  for (const char* family : {"DejaVu Sans", "sans-serif"}) {
    regular = MatchFile(config, family, FC_WEIGHT_REGULAR);
    if (regular.empty()) continue;
    bold = MatchFile(config, family, FC_WEIGHT_BOLD);
    break;
  }
  FcConfigDestroy(config);
  if (regular.empty())
    return Result<std::shared_ptr<Font>>::Failure(
        std::string("No usable font: no sans-serif font with Latin and Cyrillic letters was found; ") + kInstallHint);
  auto r = Load(regular, bold);
  if (!r) return Result<std::shared_ptr<Font>>::Failure("No usable font: " + r.Error() + "; " + kInstallHint);
  return r;
}

namespace {
struct DefaultFontState {
  bool Tried = false;
  std::shared_ptr<engine::Font> Font;
  std::string Error;
};
DefaultFontState& DefaultState() {
  static DefaultFontState s;
  return s;
}
}  // namespace

std::shared_ptr<Font> Font::Default() {
  DefaultFontState& s = DefaultState();
  if (!s.Tried) {
    // Set before loading, so a failure is remembered too and the search is not repeated on later
    // calls.
    s.Tried = true;
    auto r = LoadDefault();
    if (r) s.Font = r.Value();
    else s.Error = r.Error();
  }
  return s.Font;
}

const std::string& Font::DefaultError() {
  // Makes sure the load has been tried, so the error is filled in even if nobody has asked for the
  // font yet.
  Default();
  return DefaultState().Error;
}

bool Font::HasCodePoint(char32_t c) const { return FT_Get_Char_Index(faces_->Regular, FT_ULong(c)) != 0; }

void Font::Select(int px, FontStyle style) {
  // Synthetic bold draws from the regular face and so shares its slot; a slot of its own would let
  // the recorded size differ from the face's real one.
  const int slot = faces_->Bold && style == FontStyle::BOLD ? 1 : 0;
  if (faces_->SelectedPx[slot] != px) {
    FT_Set_Pixel_Sizes(faces_->Face(style), 0, FT_UInt(px));
    faces_->SelectedPx[slot] = px;
  }
}

FontMetrics Font::Metrics(int px, FontStyle style) {
  px = px < 1 ? 1 : (px > kMaxPixelSize ? kMaxPixelSize : px);
  const uint32_t key = (uint32_t(style) << 16) | uint32_t(px);
  if (auto it = metrics_.find(key); it != metrics_.end()) return it->second;
  Select(px, style);
  const FT_Size_Metrics& m = faces_->Face(style)->size->metrics;
  // FreeType gives these in 1/64 pixel: an ascender of 1216 becomes 19 pixels.
  FontMetrics out{float(m.ascender) / 64.0f, float(m.descender) / 64.0f, float(m.height) / 64.0f};
  metrics_[key] = out;
  return out;
}

// Finds or measures a glyph. The returned reference stays valid as the map grows, since
// unordered_map does not move its elements and nothing here erases them.
Glyph& Font::Entry(char32_t c, int px, FontStyle style) {
  px = px < 1 ? 1 : (px > kMaxPixelSize ? kMaxPixelSize : px);
  const uint64_t key = GlyphKey(c, px, style);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  Select(px, style);
  FT_Face face = faces_->Face(style);
  // A character the face lacks gets index 0, the face's missing-glyph shape, and is measured like
  // the others.
  g.GlyphIndex = FT_Get_Char_Index(face, FT_ULong(c));
  if (FT_Load_Glyph(face, g.GlyphIndex, FT_LOAD_TARGET_LIGHT) == 0) {
    // Emboldening comes before the advance is read because it can widen it.
    if (faces_->Synthetic(style)) FT_GlyphSlot_Embolden(face->glyph);
    g.Advance = float(face->glyph->advance.x) / 64.0f;
  }
  return glyphs_.emplace(key, g).first->second;
}

const Glyph& Font::GetGlyph(char32_t c, int px, FontStyle style) { return Entry(c, px, style); }

const Glyph& Font::RasterizeGlyph(char32_t c, int px, FontStyle style) {
  Glyph& g = Entry(c, px, style);
  if (g.Rasterized) return g;
  // Entry() clamped only its own copy, so the size is clamped again to match the cached glyph.
  px = px < 1 ? 1 : (px > kMaxPixelSize ? kMaxPixelSize : px);
  // Entry() may have answered from the cache while the face was left at another size.
  Select(px, style);
  FT_Face face = faces_->Face(style);
  // Set before the work, so a glyph that fails to load or render is not tried again on each draw.
  g.Rasterized = true;
  if (FT_Load_Glyph(face, g.GlyphIndex, FT_LOAD_TARGET_LIGHT) != 0) return g;
  if (faces_->Synthetic(style)) FT_GlyphSlot_Embolden(face->glyph);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) != 0) return g;
  const FT_Bitmap& bm = face->glyph->bitmap;
  g.Left = face->glyph->bitmap_left;
  g.Top = face->glyph->bitmap_top;
  g.Width = int(bm.width);
  g.Height = int(bm.rows);
  g.Region = {};
  if (g.Width == 0 || g.Height == 0) return g;
  std::vector<uint8_t> coverage;
  const uint8_t* rows = bm.buffer;
  int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
    coverage.resize(size_t(g.Width) * size_t(g.Height));
    for (int y = 0; y < g.Height; ++y)
      for (int x = 0; x < g.Width; ++x)
        coverage[size_t(y) * size_t(g.Width) + size_t(x)] = (bm.buffer[y * pitch + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    rows = coverage.data();
    pitch = g.Width;
  } else if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
    g.Width = g.Height = 0;  // colour bitmaps are not something the interface draws
    return g;
  }
  AtlasRegion region;
  switch (atlas_.Place(g.Width, g.Height, rows, pitch, region)) {
    case GlyphAtlas::PlaceResult::TOO_LARGE:
      // The glyph has no ink to draw but keeps its advance, so the text after it stays in
      // position.
      g.Width = g.Height = 0;
      return g;
    case GlyphAtlas::PlaceResult::RESTARTED:
      // Every other glyph lost its place; they are placed again when next drawn.
      for (auto& [key, other] : glyphs_)
        if (&other != &g) other.Rasterized = false;
      break;
    case GlyphAtlas::PlaceResult::PLACED:
      break;
  }
  g.Region = region;
  return g;
}

// Both glyphs must come from the face this style uses, since glyph indices mean nothing in another
// face.
float Font::Kerning(const Glyph& left, const Glyph& right, int px, FontStyle style) {
  FT_Face face = faces_->Face(style);
  if (!FT_HAS_KERNING(face) || left.GlyphIndex == 0 || right.GlyphIndex == 0) return 0;
  px = px < 1 ? 1 : (px > kMaxPixelSize ? kMaxPixelSize : px);
  // Left and right take 24 bits each, the size starts at bit 48 and the style is bit 63. Order
  // matters: "AV" and "VA" are separate pairs.
  const uint64_t key = (uint64_t(style) << 63) | (uint64_t(uint32_t(px)) << 48) |
                       (uint64_t(left.GlyphIndex & 0xFFFFFF) << 24) | uint64_t(right.GlyphIndex & 0xFFFFFF);
  if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
  Select(px, style);
  FT_Vector v{0, 0};
  float k = 0;
  if (FT_Get_Kerning(face, left.GlyphIndex, right.GlyphIndex, FT_KERNING_DEFAULT, &v) == 0) k = float(v.x) / 64.0f;
  // Zero is stored as well, including after a failed look-up, so pairs without kerning also skip
  // FreeType next time.
  kerning_.emplace(key, k);
  return k;
}

}  // namespace engine
