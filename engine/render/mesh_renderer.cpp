/*
 * Keeps each enabled mesh renderer listed in the RenderWorld, gives its fields their template
 * names and derives its world bounds from the mesh and the object's transform.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/render/render_world.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(MeshRenderer) {
  r.Field("Mesh", &MeshRenderer::MeshAsset);
  r.Field("Material", &MeshRenderer::SharedMaterial);
  r.Field("SortingOrder", &MeshRenderer::SortingOrder);
  r.Field("CastShadow", &MeshRenderer::CastShadow);
}

void MeshRenderer::OnEnable() { RenderWorld::Get().Meshes.Add(this); }
void MeshRenderer::OnDisable() { RenderWorld::Get().Meshes.Remove(this); }

Bounds MeshRenderer::WorldBounds() const {
  // Without a mesh the bounds shrink to a point at the object's position.
  if (!MeshAsset) return {GetTransform().Position(), {}};
  return MeshAsset->GetBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

}  // namespace engine
