// The renderer's engine System: every frame, in its OnRender (order 1000, after the interface's
// 900), it builds the frame's DrawList on the CPU (the cameras' culled and sorted draws, sprite,
// particle, trail and shadow geometry, the interface's UI batches) and hands it to the back end;
// the window System presents afterwards.
//
//   auto* render = Host::Current().GetSystem<RenderSystem>();
//   render->SubmitUi(batch, canvas.sort_order);     // during OnRender at order < 1000
//   render->RequestCapture();                        // this frame's pixels, read before the swap
//   ... after the frame:  if (render->HasCapture()) WritePng("shot.png", render->Capture());
//   render->LastFrame().vertices;  render->Stats().Of(DrawKind::TRAIL).draw_calls;
//
// Headless runs (and any run without a window) use the null renderer: the frame is built exactly
// as for GL, but nothing is drawn and no GL call is made; Stats() counts the draw calls, vertices
// and triangles the list holds, as GL would draw them. Tests read what would be drawn through
// LastFrame() and SubmittedUi().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/result.h"
#include "engine/core/system.h"
#include "engine/render/draw_list.h"
#include "engine/render/frame_builder.h"
#include "engine/render/ui_batch.h"

namespace engine {

// An RGBA8 image with rows top-down (the order of PNG files).
struct PixelImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgba{};
  // Bytes r, g, b, a of the pixel at column x, row y from the top.
  uint32_t PixelAt(int x, int y) const;
};

// Writes `image` as a PNG file (atomically: a partial file never replaces an old one).
Result<bool> WritePng(const std::string& path, const PixelImage& image);

class GlRenderer;

class RenderSystem : public System {
 public:
  RenderSystem();
  ~RenderSystem() override;

  // Queues a batch for this frame's UI pass: batches are drawn after the 3D pass and
  // post-processing, in ascending `sort_order` (ties in submission order), alpha-blended, and
  // forgotten when the next frame renders. The batch is copied; the caller may reuse it at once.
  void SubmitUi(const UiBatch& batch, int sort_order);
  // The batches of the last rendered frame (or, before it renders, of the frame being built) in
  // drawing order; valid until the next frame's render.
  const std::vector<std::pair<int, const UiBatch*>>& SubmittedUi() const { return submitted_view_; }

  // True when frames are drawn with GL (a window and context exist); false for the null renderer.
  bool DrawsWithGpu() const { return gl_ != nullptr; }
  // Reads this frame's final pixels (after the UI pass, before the swap). Without GL nothing is
  // captured and HasCapture() stays false.
  void RequestCapture() { capture_requested_ = true; }
  bool HasCapture() const { return has_capture_; }
  const PixelImage& Capture() const { return capture_; }
  // Also the command line's --screenshot FILE --at-frame N: written after frame N renders.

  // What the last frame drew (with GL) or would have drawn (null renderer).
  const RenderStats& Stats() const { return stats_; }
  // The last frame as built for the back end; valid until the next frame renders (its `ui` until
  // the next SubmitUi, as SubmittedUi()).
  const DrawList& LastFrame() const { return frame_; }
  // Wait for the GPU to finish the frame before returning from OnRender (benchmarks).
  void SetFinishEachFrame(bool finish) { finish_each_frame_ = finish; }

  // Called by the window System once a GL context is current (and before it is destroyed).
  void AttachGl(int drawable_width, int drawable_height);
  void DetachGl();
  void SetDrawableSize(int width, int height);

  void OnStart() override;
  void OnRender() override;
  void OnSceneUnloading(Scene& scene) override;
  void OnShutdown() override;

 private:
  void SortSubmitted();

  std::unique_ptr<GlRenderer> gl_;
  std::vector<std::pair<int, UiBatch>> submitted_;
  size_t submitted_count_ = 0;
  std::vector<std::pair<int, const UiBatch*>> submitted_view_;
  bool view_is_last_frame_ = false;
  bool capture_requested_ = false, has_capture_ = false;
  PixelImage capture_;
  RenderStats stats_;
  FrameBuilder builder_;
  DrawList frame_;
  bool finish_each_frame_ = false;
  int drawable_width_ = 0, drawable_height_ = 0;
};

}  // namespace engine
