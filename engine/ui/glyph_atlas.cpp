#include "engine/ui/glyph_atlas.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/render/texture.h"

namespace engine {

GlyphAtlas::GlyphAtlas() {
  MakeTexture(nullptr);
  PlaceWhite();
}

GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::MakeTexture(const Texture* old) {
  // One byte of coverage a pixel; the texture reads as white with that alpha.
  std::vector<uint8_t> pixels(size_t(width_) * size_t(height_), 0);
  if (old) {
    // Rows are copied to the same place, so every placed region keeps its pixel position.
    const std::vector<uint8_t>& from = old->Pixels();
    const size_t row = size_t(old->Width());
    for (int y = 0; y < old->Height(); ++y) std::memcpy(&pixels[size_t(y) * size_t(width_)], &from[size_t(y) * row], row);
  }
  texture_ = Texture::Create(width_, height_, pixels.data(),
                             TextureOptions{.Linear = true, .Repeat = false, .Mipmaps = false, .Format = TextureFormat::COVERAGE8});
}

void GlyphAtlas::PlaceWhite() {
  constexpr int kSide = 4;
  [[maybe_unused]] bool placed = TryPlace(kSide, kSide, white_);
  assert(placed && "an empty atlas has room for the white square");
  std::vector<uint8_t> white(size_t(kSide) * kSide, 255);
  texture_->Update(white_.X, white_.Y, kSide, kSide, white.data());
}

uint8_t GlyphAtlas::AlphaAt(int x, int y) const {
  return texture_->Pixels()[size_t(y) * size_t(width_) + size_t(x)];
}

bool GlyphAtlas::TryPlace(int w, int h, AtlasRegion& out) {
  const int pw = w + kPadding, ph = h + kPadding;
  for (Shelf& s : shelves_) {
    // A shelf much taller than the glyph would waste its height: only glyphs close to it go there.
    if (ph <= s.Height && ph * 4 >= s.Height * 3 && s.X + pw <= width_) {
      out = {s.X, s.Y, w, h};
      s.X += pw;
      return true;
    }
  }
  if (next_shelf_y_ + ph > height_ || pw > width_) return false;
  shelves_.push_back({next_shelf_y_, ph, pw});
  out = {0, next_shelf_y_, w, h};
  next_shelf_y_ += ph;
  return true;
}

void GlyphAtlas::Grow() {
  // Height and width double in turn; only the texture coordinates change with the size.
  std::shared_ptr<Texture> old = std::move(texture_);
  const int new_w = height_ > width_ ? width_ * 2 : width_;
  const int new_h = height_ > width_ ? height_ : height_ * 2;
  width_ = new_w;
  height_ = new_h;
  MakeTexture(old.get());
}

void GlyphAtlas::Restart() {
  texture_.reset();
  MakeTexture(nullptr);
  shelves_.clear();
  next_shelf_y_ = 0;
  ++generation_;
  PlaceWhite();
}

GlyphAtlas::PlaceResult GlyphAtlas::Place(int w, int h, const uint8_t* coverage, int pitch, AtlasRegion& out) {
  if (w + kPadding > kMaxSize || h + kPadding > kMaxSize) return PlaceResult::TOO_LARGE;
  bool restarted = false;
  while (!TryPlace(w, h, out)) {
    if (width_ < kMaxSize || height_ < kMaxSize) {
      Grow();
    } else {
      Restart();
      restarted = true;
    }
  }
  if (w <= 0 || h <= 0) return restarted ? PlaceResult::RESTARTED : PlaceResult::PLACED;
  // FreeType's rows run top to bottom; the atlas keeps the bottom row first, like the texture.
  std::vector<uint8_t> block(size_t(w) * size_t(h));
  for (int row = 0; row < h; ++row)
    std::memcpy(&block[size_t(h - 1 - row) * size_t(w)], coverage + ptrdiff_t(row) * pitch, size_t(w));
  texture_->Update(out.X, out.Y, w, h, block.data());
  return restarted ? PlaceResult::RESTARTED : PlaceResult::PLACED;
}

}  // namespace engine
