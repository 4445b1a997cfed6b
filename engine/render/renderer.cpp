#include "engine/render/renderer.h"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  SharedMaterial = std::move(material);
  owns_material_ = false;
}

Material* Renderer::GetMaterial() {
  // Copies made by Instantiate share the pointer but not the ownership: their first call copies.
  if (!owns_material_ || !SharedMaterial) {
    const Material& from = SharedMaterial ? *SharedMaterial : *Material::Builtin(DefaultMaterialName());
    auto copy = Material::CopyOf(from);
    if (!copy->Name().empty()) copy->SetName(copy->Name() + " (Instance)");
    SharedMaterial = std::move(copy);
    owns_material_ = true;
  }
  return SharedMaterial.get();
}

const Material& Renderer::DrawMaterial() const {
  if (SharedMaterial) return *SharedMaterial;
  return *Material::Builtin(DefaultMaterialName());
}

}  // namespace engine
