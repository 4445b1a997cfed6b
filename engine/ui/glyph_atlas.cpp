#include "engine/ui/glyph_atlas.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/render/texture.h"

namespace engine {

GlyphAtlas::GlyphAtlas() : pixels_(size_t(width_) * size_t(height_) * 4, 0) {
  // White everywhere: vertex colours tint glyphs, coverage lives in alpha.
  for (size_t i = 0; i < pixels_.size(); i += 4) pixels_[i] = pixels_[i + 1] = pixels_[i + 2] = 255;
  PlaceWhite();
}

void GlyphAtlas::PlaceWhite() {
  constexpr int kSide = 4;
  [[maybe_unused]] bool placed = TryPlace(kSide, kSide, white_);
  assert(placed && "an empty atlas has room for the white square");
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) pixels_[(size_t(white_.Y + y) * size_t(width_) + size_t(white_.X + x)) * 4 + 3] = 255;
}

GlyphAtlas::~GlyphAtlas() = default;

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
  // Height and width double in turn. Rows are copied to the same place, so every placed region
  // keeps its pixel position; only the texture coordinates change with the size.
  const int new_w = height_ > width_ ? width_ * 2 : width_;
  const int new_h = height_ > width_ ? height_ : height_ * 2;
  std::vector<uint8_t> grown(size_t(new_w) * size_t(new_h) * 4, 0);
  for (size_t i = 0; i < grown.size(); i += 4) grown[i] = grown[i + 1] = grown[i + 2] = 255;
  for (int y = 0; y < height_; ++y)
    std::memcpy(&grown[size_t(y) * size_t(new_w) * 4], &pixels_[size_t(y) * size_t(width_) * 4], size_t(width_) * 4);
  pixels_ = std::move(grown);
  width_ = new_w;
  height_ = new_h;
  texture_.reset();  // a texture of the new size is made on the next request
  dirty_ = false;
}

void GlyphAtlas::Restart() {
  std::fill(pixels_.begin(), pixels_.end(), uint8_t(255));
  for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 0;
  shelves_.clear();
  next_shelf_y_ = 0;
  ++generation_;
  PlaceWhite();
  texture_.reset();
  dirty_ = false;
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
  // FreeType's rows run top to bottom; the atlas keeps the bottom row first, like the texture.
  for (int row = 0; row < h; ++row) {
    const uint8_t* src = coverage + ptrdiff_t(row) * pitch;
    const int y = out.Y + (h - 1 - row);
    uint8_t* dst = &pixels_[(size_t(y) * size_t(width_) + size_t(out.X)) * 4];
    for (int x = 0; x < w; ++x) dst[size_t(x) * 4 + 3] = src[x];
  }
  if (!dirty_) {
    dirty_ = true;
    dirty_x0_ = out.X, dirty_y0_ = out.Y, dirty_x1_ = out.X + w, dirty_y1_ = out.Y + h;
  } else {
    dirty_x0_ = std::min(dirty_x0_, out.X);
    dirty_y0_ = std::min(dirty_y0_, out.Y);
    dirty_x1_ = std::max(dirty_x1_, out.X + w);
    dirty_y1_ = std::max(dirty_y1_, out.Y + h);
  }
  return restarted ? PlaceResult::RESTARTED : PlaceResult::PLACED;
}

std::shared_ptr<Texture> GlyphAtlas::GetTexture() {
  if (!texture_) {
    texture_ = Texture::Create(width_, height_, pixels_.data(), TextureOptions{.Linear = true, .Repeat = false, .Mipmaps = false});
    dirty_ = false;
  }
  Flush();
  return texture_;
}

void GlyphAtlas::Flush() {
  if (!dirty_ || !texture_) return;
  dirty_ = false;
  const int w = dirty_x1_ - dirty_x0_, h = dirty_y1_ - dirty_y0_;
  if (w <= 0 || h <= 0) return;
  std::vector<uint8_t> part(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    std::memcpy(&part[size_t(y) * size_t(w) * 4], &pixels_[(size_t(dirty_y0_ + y) * size_t(width_) + size_t(dirty_x0_)) * 4], size_t(w) * 4);
  texture_->Update(dirty_x0_, dirty_y0_, w, h, part.data());
}

}  // namespace engine
