#include "engine/render/draw_list.h"

#include <cmath>

#include "engine/render/mesh.h"
#include "engine/render/ui_batch.h"

namespace engine {

void DrawList::Clear() {
  cameras.clear();
  meshes.clear();
  opaque.clear();
  colored.clear();
  transparent.clear();
  vertices.clear();
  indices.clear();
  ui = {};
}

void RenderStats::Add(DrawKind kind, int vertices, int tris) {
  DrawCounts& c = by_kind[size_t(kind)];
  ++c.draw_calls;
  c.vertices += vertices;
  c.triangles += tris;
  ++draw_calls;
  triangles += tris;
}

bool UiScissor(const UiDrawCommand& cmd, int& x, int& y, int& width, int& height) {
  const int x0 = int(std::floor(cmd.clip.x)), y0 = int(std::floor(cmd.clip.y));
  const int x1 = int(std::ceil(cmd.clip.x + cmd.clip.width)), y1 = int(std::ceil(cmd.clip.y + cmd.clip.height));
  if (x1 <= x0 || y1 <= y0) return false;
  x = x0;
  y = y0;
  width = x1 - x0;
  height = y1 - y0;
  return true;
}

void CountDraws(const DrawList& list, bool post, RenderStats& stats) {
  auto colored = [&](const ColoredDraw& d) { stats.Add(d.kind, int(d.vertex_count), int(d.index_count / 3)); };
  for (const CameraPass& pass : list.cameras) {
    for (uint32_t i = 0; i < pass.opaque_count; ++i) {
      const Mesh& mesh = *list.meshes[list.opaque[pass.first_opaque + i]].mesh;
      stats.Add(DrawKind::MESH, int(mesh.VertexCount()), int(mesh.TriangleCount()));
    }
    if (pass.shadow >= 0) colored(list.colored[size_t(pass.shadow)]);
    for (uint32_t i = 0; i < pass.transparent_count; ++i) {
      const TransparentDraw& t = list.transparent[pass.first_transparent + i];
      if (t.is_mesh) {
        const Mesh& mesh = *list.meshes[t.index].mesh;
        stats.Add(DrawKind::MESH, int(mesh.VertexCount()), int(mesh.TriangleCount()));
      } else {
        colored(list.colored[t.index]);
      }
    }
  }
  if (post) stats.Add(DrawKind::POST, 3, 0);
  for (const auto& [order, batch] : list.ui) {
    if (!batch || batch->Empty()) continue;
    // A batch's vertices are counted with its first command drawn.
    int vertices = int(batch->Vertices().size());
    for (const UiDrawCommand& cmd : batch->Commands()) {
      int x, y, w, h;
      if (cmd.clipped && !UiScissor(cmd, x, y, w, h)) continue;
      stats.Add(DrawKind::UI, vertices, int(cmd.index_count / 3));
      vertices = 0;
    }
  }
}

}  // namespace engine
