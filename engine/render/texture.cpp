/*
 * Builds textures from raw pixels or PNG bytes and keeps their CPU copy. The private decoder
 * serves two moments: the first load, which proves the data reads and gives the size, and later
 * calls that need pixels again. An empty pixel buffer is the sign that the PNG must be decoded, so
 * loading leaves it empty and releasing empties it. Updating turns a PNG texture into a plain
 * pixel one and records what changed for the next upload.
 */
#include "engine/render/texture.h"

#include <cassert>
#include <cstring>
#include <filesystem>

#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/render/gpu_resources.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace engine {

Texture::Texture(int width, int height, TextureOptions options)
    : width_(width), height_(height), options_(options) {
  pixels_.assign(size_t(width) * size_t(height) * size_t(BytesPerPixel()), 0);
}

Texture::~Texture() { gpu::Release(gpu::Kind::TEXTURE, gpu_.Name, gpu_.Generation); }

std::shared_ptr<Texture> Texture::Create(int width, int height, const uint8_t* rgba, TextureOptions options) {
  assert(width > 0 && height > 0);
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  std::shared_ptr<Texture> t(new Texture(width, height, options));
  // The copy length comes from the buffer, so the format decides how much is read: a 2x2 image
  // takes 16 bytes as RGBA8 and 4 as COVERAGE8.
  if (rgba) std::memcpy(t->pixels_.data(), rgba, t->pixels_.size());
  return t;
}

namespace {

// Decodes PNG bytes into RGBA8 rows, bottom row first; false (and `why`) when they are not a PNG.
bool DecodePng(std::string_view bytes, int& w, int& h, std::vector<uint8_t>& out, std::string& why) {
  if (bytes.empty()) {
    why = "no data";
    return false;
  }
  // The decoder takes its length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > size_t(INT32_MAX)) {
    why = "too large";
    return false;
  }
  int channels = 0;
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h,
                                        &channels, 4);
  if (!data) {
    const char* reason = stbi_failure_reason();
    why = reason ? reason : "cannot decode";
    return false;
  }
  // PNG rows run top to bottom; ours start at the bottom.
  const size_t row = size_t(w) * 4;
  out.resize(row * size_t(h));
  // With h = 3, output row 0 is copied from decoded row 2, row 1 from 1 and row 2 from 0.
  for (int y = 0; y < h; ++y) std::memcpy(out.data() + size_t(y) * row, data + size_t(h - 1 - y) * row, row);
  stbi_image_free(data);
  return true;
}

}  // namespace

Result<std::shared_ptr<Texture>> Texture::FromPng(std::string_view bytes, std::string name, TextureOptions options) {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (std::string why; !DecodePng(bytes, w, h, pixels, why))
    return Result<std::shared_ptr<Texture>>::Failure("PNG '" + name + "': " + why);
  // Decoded once to be sure the whole PNG reads; the pixels come back when first asked for.
  options.Format = TextureFormat::RGBA8;
  // Built as 0x0 so that no pixel buffer is allocated; the real size is set next, because Pixels()
  // checks each later decode against it.
  std::shared_ptr<Texture> t(new Texture(0, 0, options));
  t->width_ = w;
  t->height_ = h;
  t->png_ = std::string(bytes);
  t->name_ = std::move(name);
  return t;
}

const std::vector<uint8_t>& Texture::Pixels() const {
  if (pixels_.empty()) {
    int w = 0, h = 0;
    std::string why;
    // The same bytes decoded once already; only a failing allocation could stop them now.
    if (!DecodePng(png_, w, h, pixels_, why) || w != width_ || h != height_) {
      Log::Error("Texture '" + name_ + "': its PNG cannot be decoded again (" + why + "); it reads as transparent");
      // The full-size fill keeps PixelAt's indexing in range, and a buffer that is no longer empty
      // stops the decode and the log from repeating on each call.
      pixels_.assign(size_t(width_) * size_t(height_) * 4, 0);
    }
  }
  return pixels_;
}

void Texture::ReleasePixels() const {
  // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
  // References from Pixels() must not be used for their old contents after this.
  if (!png_.empty()) std::vector<uint8_t>().swap(pixels_);
}

Result<std::shared_ptr<Texture>> Texture::LoadPng(const std::string& path, TextureOptions options) {
  std::optional<std::string> bytes = ReadFile(path);
  if (!bytes) return Result<std::shared_ptr<Texture>>::Failure("cannot read '" + path + "'");
  return FromPng(*bytes, std::filesystem::path(path).stem().string(), options);
}

const std::shared_ptr<Texture>& Texture::White() {
  static const std::shared_ptr<Texture> white = [] {
    const uint8_t px[4] = {255, 255, 255, 255};
    auto t = Create(1, 1, px);
    t->name_ = "White";
    return t;
  }();
  return white;
}

void Texture::Update(int x, int y, int w, int h, const uint8_t* rgba) {
  if (w <= 0 || h <= 0) return;
  // Subtracting w from the width, instead of adding it to x, cannot overflow. In a 64-wide texture
  // an 8-wide block fits up to x = 56.
  if (!rgba || x < 0 || y < 0 || x > width_ - w || y > height_ - h) {
    Log::Error("Texture '" + name_ + "': update of " + std::to_string(w) + "x" + std::to_string(h) + " at (" +
               std::to_string(x) + ", " + std::to_string(y) + ") is outside its " + std::to_string(width_) + "x" +
               std::to_string(height_) + " pixels");
    return;
  }
  Pixels();      // decoded again if released
  png_.clear();  // from now on only these pixels hold the picture
  const size_t bpp = size_t(BytesPerPixel());
  const size_t row = size_t(w) * bpp;
  for (int j = 0; j < h; ++j)
    std::memcpy(pixels_.data() + (size_t(y + j) * size_t(width_) + size_t(x)) * bpp, rgba + size_t(j) * row, row);
  ++version_;
  // A width of 0 means nothing is pending, as blocks that get here are at least 1 wide. Otherwise
  // the box grows: {0, 0, 8, 8} joined with an 8x8 block at (16, 4) becomes {0, 0, 24, 12}.
  if (dirty_.W == 0) {
    dirty_ = {x, y, w, h};
  } else {
    int x0 = std::min(dirty_.X, x), y0 = std::min(dirty_.Y, y);
    int x1 = std::max(dirty_.X + dirty_.W, x + w), y1 = std::max(dirty_.Y + dirty_.H, y + h);
    dirty_ = {x0, y0, x1 - x0, y1 - y0};
  }
}

uint32_t Texture::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // A coverage byte of 0x80 reads as 0xFFFFFF80, half-transparent white.
  if (options_.Format == TextureFormat::COVERAGE8) return 0xFFFFFF00u | Pixels()[size_t(y) * size_t(width_) + size_t(x)];
  const uint8_t* p = Pixels().data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace engine
