// Draws a mesh with a material at its object's transform.
//
//   auto* r = Object::Create("Box")->AddComponent<MeshRenderer>();
//   r->MeshAsset = AssetTable::Find<Mesh>("Cube");
//   r->SetSharedMaterial(AssetTable::Find<Material>("Default-Material"));
//   r->CastShadow = true;
//
// Template fields: "Mesh" (asset name), "Material", "SortingOrder", "CastShadow".
#pragma once

#include "engine/render/renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
  BRANNOC_COMPONENT(MeshRenderer)
 public:
  std::shared_ptr<Mesh> MeshAsset;

  Bounds WorldBounds() const override;

 protected:
  const char* DefaultMaterialName() const override { return "Default-Material"; }

 private:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
