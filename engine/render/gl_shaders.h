// GLSL ES 3.00 sources of the renderer's programs (internal to engine/render).
#pragma once

namespace engine::shaders {

// Meshes: world transform in the vertex shader; lit or unlit fragment.
extern const char* const kMeshVertex;
extern const char* const kLitFragment;
// Unlit meshes, and geometry built on the CPU in world space each frame (sprites, particles,
// trails, blob shadows) with kColoredVertex.
extern const char* const kUnlitFragment;
extern const char* const kColoredVertex;
// Interface batches in screen pixels.
extern const char* const kUiVertex;
extern const char* const kUiFragment;
// The full-screen post pass: lens distortion, then vignette.
extern const char* const kPostVertex;
extern const char* const kPostFragment;

}  // namespace engine::shaders
