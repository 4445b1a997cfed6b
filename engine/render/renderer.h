// What every drawing component shares: a material (shared, or the renderer's own copy), the
// sorting order among transparent things, and the blob-shadow flag.
//
//   renderer->SetSharedMaterial(obstacle_material);   // many renderers, one material
//   renderer->GetMaterial()->SetColor("_TintColor", c); // this renderer's own copy from now on
//   renderer->SetMaterial(fever_material);            // a swap: shared again
#pragma once

#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"

namespace engine {

class Renderer : public Component {
 public:
  // Template field "Material": the material drawn with (a built-in one when none is set).
  std::shared_ptr<Material> SharedMaterial;
  // Template field "SortingOrder": transparent things draw in ascending order, then back to front.
  int SortingOrder = 0;
  // Template field "CastShadow": a soft blob shadow on RenderSettings' shadow plane.
  bool CastShadow = false;

  std::shared_ptr<Material> GetSharedMaterial() const { return SharedMaterial; }
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own material: the first call copies the shared one (or the default).
  Material* GetMaterial();
  // Replaces the material (shared, not copied).
  void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }
  // The material to draw with: the set one, or `fallback` by built-in name.
  const Material& DrawMaterial() const;

  // World-space bounds of what is drawn (for culling, sorting and shadows).
  virtual Bounds WorldBounds() const = 0;

 protected:
  virtual const char* DefaultMaterialName() const = 0;

 private:
  bool owns_material_ = false;
};

}  // namespace engine
