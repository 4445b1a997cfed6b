/*
 * Encodes an RGBA8 image to PNG entirely in memory, then writes the finished bytes in one atomic
 * step, so a failed encoding leaves the target path untouched.
 */
#include <string>

#include "engine/core/file_util.h"
#include "engine/render/render_system.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace engine {

Result<bool> WritePng(const std::string& path, const PixelImage& image) {
  if (image.Width <= 0 || image.Height <= 0 || image.Rgba.size() != size_t(image.Width) * size_t(image.Height) * 4)
    return Result<bool>::Failure("'" + path + "': the image is empty or its size does not match its pixels");
  std::string encoded;
  // The encoder may deliver its output in several pieces, so each call appends to the string
  // passed as `context`.
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
  };
  if (!stbi_write_png_to_func(append, &encoded, image.Width, image.Height, 4, image.Rgba.data(), image.Width * 4))
    return Result<bool>::Failure("'" + path + "': PNG encoding failed");
  std::string error = WriteFileAtomic(path, encoded);
  if (!error.empty()) return Result<bool>::Failure("'" + path + "': " + error);
  return true;
}

}  // namespace engine
