// The GL back end of RenderSystem (internal to engine/render). The null renderer is the absence of
// one: RenderSystem keeps the GL renderer only while a context exists.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/render_system.h"

namespace engine {

class GlRenderer {
 public:
  virtual ~GlRenderer() = default;
  virtual void SetDrawableSize(int width, int height) = 0;
  // Draws the loaded scenes' cameras, post-processing and `ui` (in order) to the default framebuffer.
  virtual void RenderFrame(const std::vector<std::pair<int, const UiBatch*>>& ui, RenderStats& stats) = 0;
  // The default framebuffer's pixels, rows top-down.
  [[nodiscard]] virtual bool ReadPixels(PixelImage& out) = 0;
  virtual void Finish() = 0;
};

// Makes the GL renderer for the context current on this thread (shaders, buffers); null and a
// reason in `error` when it cannot.
[[nodiscard]] std::unique_ptr<GlRenderer> MakeGlRenderer(int drawable_width, int drawable_height, std::string& error);

}  // namespace engine
