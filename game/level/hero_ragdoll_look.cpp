// The materials of the hero's body, found by name like the engine's built-in ones, so the hero's
// template can name them: "hero_Body" for every part in a run and "hero_Fever" for the shapes in
// fever. The clothes are the vertex colours of the part meshes; these materials only light them.
// The scene's sun lights the hero's back (the camera follows from behind), so the body carries a
// soft glow of its own and a rim light: on the start and finish screens, which show its front, the
// face and clothes still read. Fever warms the colours and lights the outline orange.
#include <memory>
#include <string_view>
#include <typeindex>

#include "engine/core/asset_table.h"
#include "engine/render/material.h"

namespace Brannoc {

namespace {

std::shared_ptr<engine::Material> MakeBody() {
  auto m = engine::Material::Create("Lit", "hero_Body");
  m->SetColor("_EmissionColor", engine::Color(0.16f, 0.16f, 0.18f, 1));
  m->SetColor("_RimColor", engine::Color(0.45f, 0.5f, 0.55f, 1));
  m->SetFloat("_RimPower", 2.5f);
  return m;
}

std::shared_ptr<engine::Material> MakeFever() {
  auto m = engine::Material::Create("Lit", "hero_Fever");
  m->SetColor("_BaseColor", engine::Color(1, 0.82f, 0.6f, 1));
  m->SetColor("_EmissionColor", engine::Color(0.3f, 0.12f, 0.02f, 1));
  m->SetColor("_RimColor", engine::Color(1, 0.55f, 0.1f, 1));
  m->SetFloat("_RimPower", 1.8f);
  return m;
}

[[maybe_unused]] const int hero_material_resolver = engine::AssetTable::AddResolver(
    [](std::type_index type, std::string_view name) -> std::shared_ptr<void> {
      if (type != std::type_index(typeid(engine::Material))) return nullptr;
      static const std::shared_ptr<engine::Material> body = MakeBody();
      static const std::shared_ptr<engine::Material> fever = MakeFever();
      if (name == "hero_Body") return body;
      if (name == "hero_Fever") return fever;
      return nullptr;
    });

}  // namespace

}  // namespace Brannoc
