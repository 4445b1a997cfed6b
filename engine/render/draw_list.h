// What one frame draws, built on the CPU every frame whichever back end runs (FrameBuilder): the
// cameras' passes in drawing order, each mesh draw with its material's values resolved, and the
// frame's sprite, particle, trail and shadow geometry in one vertex and one index buffer. The GL
// back end only uploads and draws it; the null back end counts it. Headless tests and benchmarks
// so run the same geometry code as a window does.
//
//   const DrawList& frame = render->LastFrame();
//   for (const ColoredDraw& d : frame.Colored)
//     if (d.Kind == DrawKind::TRAIL) Vector3 tail_left = frame.Vertices[d.FirstVertex].Position;
//   render->Stats().Of(DrawKind::PARTICLES).Vertices;   // four per particle drawn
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
  Vector3 Position;
  Vector2 Uv;
  engine::Color Color;
};

// What a draw call draws, for the statistics and for tests that look at one kind.
enum class DrawKind { MESH, SPRITE, PARTICLES, TRAIL, SHADOW, POST, UI };
inline constexpr int kDrawKindCount = 7;

// How a range of CPU-built geometry is drawn.
struct DrawState {
  const engine::Texture* Texture = nullptr;  // null: plain white
  engine::Color Color = Color::White();      // multiplies the vertex colours
  BlendMode Blend = BlendMode::ALPHA;
  bool Fog = true;
};

// A range of the frame's CPU-built geometry drawn with one state: one sprite, one particle system
// (its particles back to front), one trail or all of a camera's blob shadows.
struct ColoredDraw {
  DrawKind Kind = DrawKind::SPRITE;
  uint32_t FirstIndex = 0, IndexCount = 0;    // into DrawList::indices (which hold vertex numbers)
  uint32_t FirstVertex = 0, VertexCount = 0;  // into DrawList::Vertices
  DrawState State;
};

// A mesh renderer's draw, its material's values read out.
struct MeshDraw {
  const engine::Mesh* Mesh = nullptr;  // has vertices and indices
  Matrix4x4 Model;
  float NormalMatrix[9] = {};  // lit: the inverse transpose of the model's 3x3 part, by columns
  bool Mirrored = false;        // a mirrored transform turns the triangles' winding round
  bool Lit = false;             // the lit program, else the unlit one
  bool Fog = true;
  BlendMode Blend = BlendMode::OPAQUE;  // as drawn in a transparent pass (alpha or additive)
  bool FogToBlack = false;            // additive: fog fades it out instead of tinting it
  engine::Color Color = Color::White();
  engine::Color Rim;
  float RimPower = 1;
  engine::Color Emission;
  const engine::Texture* Texture = nullptr;
};

// One thing of a camera's transparent pass: a mesh draw or a range of the frame's geometry.
struct TransparentDraw {
  bool IsMesh = false;
  uint32_t Index = 0;  // into DrawList::meshes when is_mesh, else into DrawList::colored
};

// One camera's view: cleared, then its opaque meshes front to back, then its blob shadows, then its
// transparent things by queue, sorting order and distance (back to front).
struct CameraPass {
  CameraClearFlags ClearFlags = CameraClearFlags::SOLID_COLOR;
  Color Background;
  Matrix4x4 ViewProj;
  Vector3 Eye;
  uint32_t FirstOpaque = 0, OpaqueCount = 0;  // into DrawList::opaque
  int32_t Shadow = -1;                          // into DrawList::colored; -1 when none
  uint32_t FirstTransparent = 0, TransparentCount = 0;  // into DrawList::transparent
};

struct DrawList {
  RenderSettings Settings;  // fog and ambient light as the frame was built
  Vector3 ToLight;         // towards the brightest directional light (a dim one from above without one)
  Color LightColor;
  PostEffects Post;
  std::vector<CameraPass> Cameras;  // in ascending depth
  std::vector<MeshDraw> Meshes;
  std::vector<uint32_t> Opaque;  // into meshes
  std::vector<ColoredDraw> Colored;
  std::vector<TransparentDraw> Transparent;
  std::vector<ColoredVertex> Vertices;
  std::vector<uint32_t> Indices;
  // The interface's batches in drawing order, drawn after the cameras and post-processing.
  std::span<const std::pair<int, const UiBatch*>> Ui;

  // Empties every list and keeps their memory, so building the next frame seldom allocates.
  void Clear();
};

// Draw calls, vertices and triangles of one kind.
struct DrawCounts {
  int DrawCalls = 0;
  int Vertices = 0;
  int Triangles = 0;
  bool operator==(const DrawCounts&) const = default;
};

struct RenderStats {
  int DrawCalls = 0;
  int Triangles = 0;
  int UiBatches = 0;
  std::array<DrawCounts, kDrawKindCount> ByKind{};

  const DrawCounts& Of(DrawKind kind) const { return ByKind[size_t(kind)]; }
  // Counts one draw call of `kind`.
  void Add(DrawKind kind, int vertices, int triangles);
};

// The whole-pixel scissor box of a clipped UI command; false when it is empty (nothing is drawn).
bool UiScissor(const UiDrawCommand& cmd, int& x, int& y, int& width, int& height);

// Adds to `stats` the draw calls drawing `list` takes: what the GL back end counts as it draws,
// and the null back end's figures. `post` says whether the post pass runs.
void CountDraws(const DrawList& list, bool post, RenderStats& stats);

}  // namespace engine
