// The texture glyphs are drawn from: a coverage texture (one byte a pixel, read as white whose
// alpha is the glyph's coverage), glyphs packed in shelves. The pixels live in the atlas's Texture,
// the one copy on the CPU side; each placed glyph updates its block there, and the renderer uploads
// the blocks changed since it last drew.
// When a shelf packer runs out of room the atlas grows (up to kMaxSize square) into a new texture,
// and when even that is full it starts over empty: Generation() changes and every glyph is placed
// again as it is next drawn.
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
  // The coverage at (x, y) from the bottom-left.
  uint8_t AlphaAt(int x, int y) const;

  // A small block of opaque white: carets and underlines sample its middle.
  AtlasRegion WhiteRegion() const { return white_; }

  // The texture holding every placed glyph (a new one after growing or starting over).
  std::shared_ptr<Texture> GetTexture() const { return texture_; }

 private:
  [[nodiscard]] bool TryPlace(int w, int h, AtlasRegion& out);
  void Grow();
  void Restart();
  void PlaceWhite();
  // A texture of the current size, coverage 0, with the rows of `old` (if any) in place.
  void MakeTexture(const Texture* old);

  int width_ = kInitialSize, height_ = kInitialSize;
  // Shelves: rows of glyphs with a common top; the next glyph goes right of the last one.
  struct Shelf {
    int Y = 0, Height = 0, X = 0;
  };
  std::vector<Shelf> shelves_;
  int next_shelf_y_ = 0;
  uint32_t generation_ = 1;
  AtlasRegion white_;
  std::shared_ptr<Texture> texture_;
};

}  // namespace engine
