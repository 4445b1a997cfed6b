// Textures: RGBA8 images kept on the CPU side and, when a GL renderer draws them, also on the GPU.
//
//   auto tex = Texture::Create(64, 64, pixels.data());                // rows bottom-first
//   Result<std::shared_ptr<Texture>> png = Texture::LoadPng("icon.png");
//   auto from_bundle = Texture::FromPng(bytes, "Icons/Star");          // same, from memory
//   tex->Update(0, 0, 8, 8, patch);                                     // sub-region (glyph atlas)
//
// Pixel rows are stored bottom row first (origin bottom-left, like GL and like screen positions);
// PNG files are flipped on load. Because the pixels stay readable with Pixels(), textures work the
// same in headless runs, where no GL context exists: the GL object is made, and re-uploaded after
// Update, lazily by the GL renderer the first time it draws the texture. Destroying a texture makes
// no GL call; the renderer deletes the GL object at its next frame.
//
// A texture decoded from a PNG keeps the PNG's bytes, not the decoded pixels (a few times larger):
// Pixels(), PixelAt(), Update() and the renderer's upload decode them when asked, and once the
// renderer has its GPU copy it drops them again (ReleasePixels). Textures made from pixels, and PNG
// textures once updated, keep their pixels: nothing else could make them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

// How a texture's pixels are stored. COVERAGE keeps one byte a pixel and reads as white whose alpha
// is that byte (the glyph atlas): a quarter of the memory, on the CPU side and on the GPU.
enum class TextureFormat { RGBA8, COVERAGE8 };

struct TextureOptions {
  bool Linear = true;    // bilinear filtering; false: nearest
  bool Repeat = false;   // wrap mode repeat; false: clamp to edge
  bool Mipmaps = false;  // build a mipmap chain (needs `linear` to make a difference)
  TextureFormat Format = TextureFormat::RGBA8;
};

class Texture {
 public:
  // A width x height texture from `rgba` (width * height * BytesPerPixel() bytes, rows
  // bottom-first), or transparent when `rgba` is null. Width and height must be at least 1.
  static std::shared_ptr<Texture> Create(int width, int height, const uint8_t* rgba, TextureOptions options = {});
  // Reads a PNG file (any channel count; converted to RGBA8, whatever the options' format). The
  // name is the file's stem.
  static Result<std::shared_ptr<Texture>> LoadPng(const std::string& path, TextureOptions options = {});
  // Decodes PNG bytes held in memory (a bundle's entry). Corrupt or empty data is a failure.
  static Result<std::shared_ptr<Texture>> FromPng(std::string_view bytes, std::string name, TextureOptions options = {});
  // A 1x1 opaque white texture shared by everything that draws "no texture".
  static const std::shared_ptr<Texture>& White();

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Replaces a w x h block whose bottom-left pixel is (x, y) with `rgba` (w * h * BytesPerPixel()
  // bytes, rows bottom-first). A block reaching outside the texture is logged and ignored.
  void Update(int x, int y, int w, int h, const uint8_t* rgba);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const TextureOptions& Options() const { return options_; }
  // 4 for RGBA8, 1 for COVERAGE8.
  int BytesPerPixel() const { return options_.Format == TextureFormat::COVERAGE8 ? 1 : 4; }
  // width * height * BytesPerPixel() bytes, bottom row first (decoded again here if they were
  // released).
  const std::vector<uint8_t>& Pixels() const;
  // The pixel at (x, y) from the bottom-left, as bytes r, g, b, a (a coverage texture's white).
  uint32_t PixelAt(int x, int y) const;

  // For the GL renderer: changes since the GPU copy was last made. Version() grows with every
  // Update; DirtyRect() is the union of updated blocks since ClearDirty().
  uint64_t Version() const { return version_; }
  struct Region { int X = 0, Y = 0, W = 0, H = 0; };
  const Region& DirtyRect() const { return dirty_; }
  void ClearDirty() const { dirty_ = {}; }
  // The GL object name the renderer made for this texture and the renderer generation it belongs
  // to (0: none). Owned by the renderer; see the file comment.
  struct GpuHandle { uint32_t Name = 0; uint64_t Generation = 0; uint64_t UploadedVersion = 0; };
  GpuHandle& Gpu() const { return gpu_; }
  // For the GL renderer, after an upload: drops the decoded pixels when the PNG can give them back.
  void ReleasePixels() const;
  // False while the decoded pixels are released.
  bool HoldsPixels() const { return !pixels_.empty(); }

 private:
  Texture(int width, int height, TextureOptions options);

  int width_ = 0, height_ = 0;
  TextureOptions options_;
  std::string name_;
  mutable std::vector<uint8_t> pixels_;  // empty while released
  std::string png_;                      // the PNG the pixels were decoded from; empty once updated
  uint64_t version_ = 1;
  mutable Region dirty_;
  mutable GpuHandle gpu_;
};

}  // namespace engine
