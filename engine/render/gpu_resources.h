// GL objects owned by CPU-side assets (textures, meshes) are released through this queue: an
// asset's destructor may run anywhere, even after the context is gone, so it never calls GL; it
// hands its object names here and the GL renderer deletes them at the start of its next frame.
// Each GL renderer has a generation; names from an earlier generation died with their context
// and are dropped. Internal to engine/render.
#pragma once

#include <cstdint>
#include <vector>

namespace engine::gpu {

enum class Kind { TEXTURE, BUFFER, VERTEX_ARRAY };

struct Released {
  engine::gpu::Kind Kind{};
  uint32_t Name = 0;
};

// The generation of the GL renderer alive now; 0 when none.
uint64_t LiveGeneration();
// Starts a new generation (a GL renderer was made) and returns it; forgets older releases.
uint64_t BeginGeneration();
// The renderer is gone: names of its generation need no release any more.
void EndGeneration();
// Queues `name` for deletion when it belongs to the live generation; otherwise does nothing.
void Release(Kind kind, uint32_t name, uint64_t generation);
// Everything queued since the last call.
std::vector<Released> TakeReleased();

}  // namespace engine::gpu
