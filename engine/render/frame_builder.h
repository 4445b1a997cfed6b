// Builds a frame's DrawList from the render world on the CPU, for every back end: cameras in
// order of depth, culling against each camera's view, opaque meshes front to back, sprite quads,
// particle billboards (back to front), trail ribbons facing the camera, blob shadows, the
// transparent order, the light and the post effects. RenderSystem runs it every frame; the GL back
// end draws the result, the null back end counts it.
//
//   FrameBuilder builder;   // keeps its scratch memory from frame to frame
//   DrawList frame;
//   builder.Build(ui_batches_in_order, frame);
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/mesh.h"

namespace engine {

class Camera;
class ParticleSystem;
class SpriteRenderer;
class TrailRenderer;

class FrameBuilder {
 public:
  // Empties `out` and fills it with what the enabled cameras see now, plus `ui` (kept by reference:
  // it must outlive the use of `out`).
  void Build(std::span<const std::pair<int, const UiBatch*>> ui, DrawList& out);

 private:
  // A transparent thing with what orders it.
  struct SortedItem {
    int Queue = kQueueTransparent;
    int SortingOrder = 0;
    float Distance = 0;
    size_t Sequence = 0;
    TransparentDraw Draw;
  };

  void BuildCamera(const Camera& cam, DrawList& out);
  void AddSprite(const SpriteRenderer& s, DrawList& out);
  void AddParticles(const ParticleSystem& ps, Vector3 cam_up, DrawList& out);
  void AddTrail(const TrailRenderer& t, DrawList& out);
  void AddBlobShadow(const Bounds& b, DrawList& out);
  // Appends a quad (corners counter-clockwise as seen by the camera) to the frame's geometry.
  static void AddQuad(const Vector3 corners[4], const Vector2 uvs[4], Color color, DrawList& out);
  // Opens a range of geometry; EndItem closes it and makes it a transparent thing when not empty.
  static ColoredDraw BeginItem(DrawKind kind, const DrawList& out);
  void EndItem(ColoredDraw draw, int sorting_order, int queue, Vector3 centre, DrawList& out);

  // This camera's.
  Vector3 eye_, view_forward_, cam_right_;
  // Scratch kept from frame to frame.
  std::vector<Camera*> cameras_;
  std::vector<std::pair<uint32_t, float>> opaque_;  // mesh draw, squared distance
  std::vector<SortedItem> transparent_;
  std::vector<Bounds> shadows_;
  std::vector<uint32_t> order_;
  std::vector<float> depth_;
  std::vector<Vector3> trail_points_;
};

}  // namespace engine
