// Interface geometry handed to the renderer: textured, coloured triangles in screen pixels.
//
//   UiBatch batch;
//   batch.Add(atlas.get(), quad_vertices, 4, quad_indices, 6, /*clip=*/nullptr);
//   batch.Add(nullptr, panel_vertices, 4, quad_indices, 6, &scroll_view_rect);   // plain white
//   Host::Current().GetSystem<RenderSystem>()->SubmitUi(batch, canvas_sort_order);
//
// Positions are screen pixels from the bottom-left; colours multiply the texture and are blended
// with straight alpha. Consecutive additions with the same texture and clip are merged into one
// draw command. The batch stores raw texture pointers: whoever fills it keeps those textures alive
// until the frame has been drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/screen.h"

namespace engine {

class Texture;

struct UiVertex {
  Vector2 Position{};  // screen pixels, origin bottom-left
  Vector2 Uv{};
  engine::Color Color{};
};

struct UiDrawCommand {
  const engine::Texture* Texture = nullptr;  // null: plain white
  bool Clipped = false;
  Rect Clip{};                       // screen-pixel scissor when `clipped`
  size_t FirstIndex = 0;            // into Indices()
  size_t IndexCount = 0;
};

class UiBatch {
 public:
  void Clear();
  // Appends triangles: `indices` (index_count, a multiple of 3) index into `vertices` (count).
  // An index outside the vertices is a programming error (asserted; skipped in release builds).
  void Add(const Texture* texture, const UiVertex* vertices, size_t count, const uint32_t* indices,
           size_t index_count, const Rect* clip);

  const std::vector<UiVertex>& Vertices() const { return vertices_; }
  // Indices into Vertices() (already offset for each addition).
  const std::vector<uint32_t>& Indices() const { return indices_; }
  const std::vector<UiDrawCommand>& Commands() const { return commands_; }
  bool Empty() const { return commands_.empty(); }

 private:
  std::vector<UiVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<UiDrawCommand> commands_;
};

}  // namespace engine
