/*
 * Empties a frame's draw list for reuse and tallies what drawing it costs. CountDraws walks the
 * list in the order the GL back end draws it and passes what it finds to RenderStats::Add, so its
 * skips and counts have to stay in step with that back end. Both take clip boxes from UiScissor,
 * which makes them drop the same empty commands.
 */
#include "engine/render/draw_list.h"

#include <cmath>

#include "engine/render/mesh.h"
#include "engine/render/ui_batch.h"

namespace engine {

void DrawList::Clear() {
  Cameras.clear();
  Meshes.clear();
  Opaque.clear();
  Colored.clear();
  Transparent.clear();
  Vertices.clear();
  Indices.clear();
  Ui = {};
}

void RenderStats::Add(DrawKind kind, int vertices, int tris) {
  DrawCounts& c = ByKind[size_t(kind)];
  ++c.DrawCalls;
  c.Vertices += vertices;
  c.Triangles += tris;
  ++DrawCalls;
  Triangles += tris;
}

bool UiScissor(const UiDrawCommand& cmd, int& x, int& y, int& width, int& height) {
  // Rounds outwards so that partly covered pixels stay inside: x 10.4 with width 5 ends at 15.4
  // and gives 10 to 16, a width of 6.
  const int x0 = int(std::floor(cmd.Clip.x)), y0 = int(std::floor(cmd.Clip.y));
  const int x1 = int(std::ceil(cmd.Clip.x + cmd.Clip.width)), y1 = int(std::ceil(cmd.Clip.y + cmd.Clip.height));
  // An empty box leaves the outputs unset, so callers must skip the command.
  if (x1 <= x0 || y1 <= y0) return false;
  x = x0;
  y = y0;
  width = x1 - x0;
  height = y1 - y0;
  return true;
}

void CountDraws(const DrawList& list, bool post, RenderStats& stats) {
  auto colored = [&](const ColoredDraw& d) { stats.Add(d.Kind, int(d.VertexCount), int(d.IndexCount / 3)); };
  for (const CameraPass& pass : list.Cameras) {
    for (uint32_t i = 0; i < pass.OpaqueCount; ++i) {
      const Mesh& mesh = *list.Meshes[list.Opaque[pass.FirstOpaque + i]].Mesh;
      stats.Add(DrawKind::MESH, int(mesh.VertexCount()), int(mesh.TriangleCount()));
    }
    if (pass.Shadow >= 0) colored(list.Colored[size_t(pass.Shadow)]);
    for (uint32_t i = 0; i < pass.TransparentCount; ++i) {
      const TransparentDraw& t = list.Transparent[pass.FirstTransparent + i];
      if (t.IsMesh) {
        const Mesh& mesh = *list.Meshes[t.Index].Mesh;
        stats.Add(DrawKind::MESH, int(mesh.VertexCount()), int(mesh.TriangleCount()));
      } else {
        colored(list.Colored[t.Index]);
      }
    }
  }
  // Three vertices and no triangles, the same figures DrawPost records.
  if (post) stats.Add(DrawKind::POST, 3, 0);
  for (const auto& [order, batch] : list.Ui) {
    if (!batch || batch->Empty()) continue;
    // A batch's vertices are counted with its first command drawn.
    int vertices = int(batch->Vertices().size());
    for (const UiDrawCommand& cmd : batch->Commands()) {
      int x, y, w, h;
      if (cmd.Clipped && !UiScissor(cmd, x, y, w, h)) continue;
      stats.Add(DrawKind::UI, vertices, int(cmd.IndexCount / 3));
      vertices = 0;
    }
  }
}

}  // namespace engine
