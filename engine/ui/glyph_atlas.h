// The texture glyphs are drawn from: white RGBA pixels whose alpha is the glyph's coverage, packed
// in shelves. The pixels live on the CPU side; the renderer's Texture is made from them when first
// asked for and updated by the sub-regions that changed since (Flush). When a shelf packer runs
// out of room the atlas grows (up to kMaxSize square), and when even that is full it starts over
// empty: Generation() changes and every glyph is placed again as it is next drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Texture;

struct AtlasRegion {
  int X = 0, Y = 0, Width = 0, Height = 0;  // pixels, origin at the bottom-left of the atlas
};

class GlyphAtlas {
 public:
  static constexpr int kInitialSize = 512;
  static constexpr int kMaxSize = 2048;
  static constexpr int kPadding = 1;

  GlyphAtlas();
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Places a coverage bitmap (`pitch` bytes per row, top row first, as FreeType gives them).
  // False when it can not fit even in an empty atlas of the largest size, or when the atlas had to
  // start over (the caller then forgets every region it holds and places the glyph again).
  enum class PlaceResult { PLACED, TOO_LARGE, RESTARTED };
  PlaceResult Place(int width, int height, const uint8_t* coverage, int pitch, AtlasRegion& out);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t Generation() const { return generation_; }
  // RGBA8 rows from the bottom row up.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  uint8_t AlphaAt(int x, int y) const { return pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4 + 3]; }

  // A small block of opaque white: carets and underlines sample its middle.
  AtlasRegion WhiteRegion() const { return white_; }

  // The texture with every placed glyph uploaded (made on first call, or again after growing).
  std::shared_ptr<Texture> GetTexture();
  // Sends the regions changed since the last call to the texture, if one exists.
  void Flush();

 private:
  [[nodiscard]] bool TryPlace(int w, int h, AtlasRegion& out);
  void Grow();
  void Restart();
  void PlaceWhite();

  int width_ = kInitialSize, height_ = kInitialSize;
  std::vector<uint8_t> pixels_;
  // Shelves: rows of glyphs with a common top; the next glyph goes right of the last one.
  struct Shelf {
    int Y = 0, Height = 0, X = 0;
  };
  std::vector<Shelf> shelves_;
  int next_shelf_y_ = 0;
  uint32_t generation_ = 1;
  AtlasRegion white_;
  std::shared_ptr<Texture> texture_;
  bool dirty_ = false;
  int dirty_x0_ = 0, dirty_y0_ = 0, dirty_x1_ = 0, dirty_y1_ = 0;
};

}  // namespace engine
