// What the renderer was given and drew, read without including the renderer's header next to the
// interface's (both name a type Image).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/ui_batch.h"

namespace engine::testing {

// The UI batches the renderer holds for the last frame, with their sorting orders.
const std::vector<std::pair<int, const UiBatch*>>& SubmittedUiBatches();
// Whether frames are drawn with GL (a window exists).
bool RendererDrawsWithGpu();
// Asks for this frame's pixels; after the frame, CapturedPixel reads them (x, y from the top-left).
void RequestCapture();
bool HasCapture();
int CaptureWidth();
int CaptureHeight();
uint32_t CapturedPixel(int x, int y);

}  // namespace engine::testing
