// What one frame draws, built on the CPU every frame whichever back end runs (FrameBuilder): the
// cameras' passes in drawing order, each mesh draw with its material's values resolved, and the
// frame's sprite, particle, trail and shadow geometry in one vertex and one index buffer. The GL
// back end only uploads and draws it; the null back end counts it. Headless tests and benchmarks
// so run the same geometry code as a window does.
//
//   const DrawList& frame = render->LastFrame();
//   for (const ColoredDraw& d : frame.colored)
//     if (d.kind == DrawKind::TRAIL) Vector3 tail_left = frame.vertices[d.first_vertex].position;
//   render->Stats().Of(DrawKind::PARTICLES).vertices;   // four per particle drawn
//
// The pointers inside (meshes, textures) are those of the frame: they stay valid while what they
// point at lives. `ui` views RenderSystem's submitted batches, which the next frame's first
// SubmitUi replaces.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/volume.h"

namespace engine {

class Mesh;
class Texture;
class UiBatch;
struct UiDrawCommand;

// The vertex of CPU-built world geometry (uploaded as it is).
struct ColoredVertex {
  Vector3 position;
  Vector2 uv;
  Color color;
};

// What a draw call draws, for the statistics and for tests that look at one kind.
enum class DrawKind { MESH, SPRITE, PARTICLES, TRAIL, SHADOW, POST, UI };
inline constexpr int kDrawKindCount = 7;

// How a range of CPU-built geometry is drawn.
struct DrawState {
  const Texture* texture = nullptr;  // null: plain white
  Color color = Color::White();      // multiplies the vertex colours
  BlendMode blend = BlendMode::ALPHA;
  bool fog = true;
};

// A range of the frame's CPU-built geometry drawn with one state: one sprite, one particle system
// (its particles back to front), one trail or all of a camera's blob shadows.
struct ColoredDraw {
  DrawKind kind = DrawKind::SPRITE;
  uint32_t first_index = 0, index_count = 0;    // into DrawList::indices (which hold vertex numbers)
  uint32_t first_vertex = 0, vertex_count = 0;  // into DrawList::vertices
  DrawState state;
};

// A mesh renderer's draw, its material's values read out.
struct MeshDraw {
  const Mesh* mesh = nullptr;  // has vertices and indices
  Matrix4x4 model;
  float normal_matrix[9] = {};  // lit: the inverse transpose of the model's 3x3 part, by columns
  bool mirrored = false;        // a mirrored transform turns the triangles' winding round
  bool lit = false;             // the lit program, else the unlit one
  bool fog = true;
  BlendMode blend = BlendMode::OPAQUE;  // as drawn in a transparent pass (alpha or additive)
  bool fog_to_black = false;            // additive: fog fades it out instead of tinting it
  Color color = Color::White();
  Color rim;
  float rim_power = 1;
  Color emission;
  const Texture* texture = nullptr;
};

// One thing of a camera's transparent pass: a mesh draw or a range of the frame's geometry.
struct TransparentDraw {
  bool is_mesh = false;
  uint32_t index = 0;  // into DrawList::meshes when is_mesh, else into DrawList::colored
};

// One camera's view: cleared, then its opaque meshes front to back, then its blob shadows, then its
// transparent things by queue, sorting order and distance (back to front).
struct CameraPass {
  CameraClearFlags clear_flags = CameraClearFlags::SOLID_COLOR;
  Color background;
  Matrix4x4 view_proj;
  Vector3 eye;
  uint32_t first_opaque = 0, opaque_count = 0;  // into DrawList::opaque
  int32_t shadow = -1;                          // into DrawList::colored; -1 when none
  uint32_t first_transparent = 0, transparent_count = 0;  // into DrawList::transparent
};

struct DrawList {
  RenderSettings settings;  // fog and ambient light as the frame was built
  Vector3 to_light;         // towards the brightest directional light (a dim one from above without one)
  Color light_color;
  PostEffects post;
  std::vector<CameraPass> cameras;  // in ascending depth
  std::vector<MeshDraw> meshes;
  std::vector<uint32_t> opaque;  // into meshes
  std::vector<ColoredDraw> colored;
  std::vector<TransparentDraw> transparent;
  std::vector<ColoredVertex> vertices;
  std::vector<uint32_t> indices;
  // The interface's batches in drawing order, drawn after the cameras and post-processing.
  std::span<const std::pair<int, const UiBatch*>> ui;

  // Empties every list and keeps their memory, so building the next frame seldom allocates.
  void Clear();
};

// Draw calls, vertices and triangles of one kind.
struct DrawCounts {
  int draw_calls = 0;
  int vertices = 0;
  int triangles = 0;
  bool operator==(const DrawCounts&) const = default;
};

struct RenderStats {
  int draw_calls = 0;
  int triangles = 0;
  int ui_batches = 0;
  std::array<DrawCounts, kDrawKindCount> by_kind{};

  const DrawCounts& Of(DrawKind kind) const { return by_kind[size_t(kind)]; }
  // Counts one draw call of `kind`.
  void Add(DrawKind kind, int vertices, int triangles);
};

// The whole-pixel scissor box of a clipped UI command; false when it is empty (nothing is drawn).
bool UiScissor(const UiDrawCommand& cmd, int& x, int& y, int& width, int& height);

// Adds to `stats` the draw calls drawing `list` takes: what the GL back end counts as it draws,
// and the null back end's figures. `post` says whether the post pass runs.
void CountDraws(const DrawList& list, bool post, RenderStats& stats);

}  // namespace engine
