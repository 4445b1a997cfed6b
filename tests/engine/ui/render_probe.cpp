/*
 * Forwards each probe call to the render system of the current runtime, which is looked up again
 * every time, so no reference outlives a test's runtime. A capture is requested before a frame and
 * read after it.
 */
#include "tests/engine/ui/render_probe.h"

#include "engine/app/runtime.h"
#include "engine/render/render_system.h"

namespace engine::testing {

namespace {
RenderSystem& Render() { return *Runtime::Current().GetSystem<RenderSystem>(); }
}  // namespace

const std::vector<std::pair<int, const UiBatch*>>& SubmittedUiBatches() { return Render().SubmittedUi(); }
bool RendererDrawsWithGpu() { return Render().DrawsWithGpu(); }
void RequestCapture() { Render().RequestCapture(); }
bool HasCapture() { return Render().HasCapture(); }
int CaptureWidth() { return Render().Capture().width; }
int CaptureHeight() { return Render().Capture().height; }
uint32_t CapturedPixel(int x, int y) { return Render().Capture().PixelAt(x, y); }

}  // namespace engine::testing
