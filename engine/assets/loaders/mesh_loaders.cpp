// Meshes in bundles: ".mesh.json" entries (the renderer's JSON mesh form).
#include "engine/assets/asset_loaders.h"
#include "engine/render/mesh.h"

namespace engine {

BRANNOC_REGISTER_ASSET_LOADER(Mesh, AssetKind::MESH,
                              [](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<Mesh>> {
                                return Mesh::FromJson(bytes, ctx.Stem);
                              });

}  // namespace engine
