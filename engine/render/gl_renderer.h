// The GL back end of RenderSystem (internal to engine/render): it uploads and draws the DrawList
// that RenderSystem builds every frame. The null renderer is the absence of one (RenderSystem keeps
// the GL renderer only while a context exists): it counts the same list instead of drawing it.
#pragma once

#include <memory>
#include <string>

#include "engine/render/draw_list.h"
#include "engine/render/render_system.h"

namespace engine {

class GlRenderer {
 public:
  virtual ~GlRenderer() = default;
  virtual void SetDrawableSize(int width, int height) = 0;
  // Draws `frame` (its cameras' passes, post-processing, then its UI batches) to the default
  // framebuffer, adding each draw call to `stats`.
  virtual void RenderFrame(const DrawList& frame, RenderStats& stats) = 0;
  // The default framebuffer's pixels, rows top-down.
  [[nodiscard]] virtual bool ReadPixels(PixelImage& out) = 0;
  virtual void Finish() = 0;
};

// Makes the GL renderer for the context current on this thread (shaders, buffers); null and a
// reason in `error` when it cannot.
[[nodiscard]] std::unique_ptr<GlRenderer> MakeGlRenderer(int drawable_width, int drawable_height, std::string& error);

}  // namespace engine
