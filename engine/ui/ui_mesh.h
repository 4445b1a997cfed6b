// The vertices one graphic produces, in its own rectangle's space (canvas units, pivot at the
// origin); the interface System moves them to screen pixels and adds them to its canvas's batch.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/ui_batch.h"

namespace engine {

struct UiMesh {
  std::vector<UiVertex> Vertices{};
  std::vector<uint32_t> Indices{};

  void Clear() {
    Vertices.clear();
    Indices.clear();
  }
  bool Empty() const { return Indices.empty(); }
  uint32_t AddVertex(Vector2 p, Vector2 uv, Color c) {
    Vertices.push_back({p, uv, c});
    return uint32_t(Vertices.size() - 1);
  }
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    Indices.push_back(a);
    Indices.push_back(b);
    Indices.push_back(c);
  }
  // An axis-aligned quad from (x0, y0) to (x1, y1) with texture coordinates (u0, v0)-(u1, v1).
  void AddRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c) {
    const uint32_t i = AddVertex({x0, y0}, {u0, v0}, c);
    AddVertex({x0, y1}, {u0, v1}, c);
    AddVertex({x1, y1}, {u1, v1}, c);
    AddVertex({x1, y0}, {u1, v0}, c);
    AddTriangle(i, i + 1, i + 2);
    AddTriangle(i + 2, i + 3, i);
  }
};

}  // namespace engine
