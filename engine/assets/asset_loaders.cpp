/*
 * Tells an asset's kind from the ending of its name and keeps one table from a kind and a C++ type
 * to their loader. The registration macro fills the table from static initialisers in other source
 * files. Lookups then scan it in order, and nothing here takes a lock.
 */
#include "engine/assets/asset_loaders.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace engine {

namespace {

// Only the name is lowercased, so `ending` must be in lower case: "BAR.PNG" matches ".png", but no
// name matches ".PNG".
bool EndsWith(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - ending.size() + i])) != ending[i]) return false;
  return true;
}

using Table = std::vector<std::pair<std::pair<AssetKind, std::type_index>, AssetLoader>>;
// Built on first use, because registrations run during static initialisation, when a plain global
// here might not be constructed yet.
Table& Loaders() {
  static Table t;
  return t;
}

}  // namespace

AssetKind KindOfAssetName(std::string_view name) {
  // The first match wins: "Bar.mesh.json" must meet ".mesh.json" before ".json", or it would count
  // as a template.
  static const std::pair<const char*, AssetKind> endings[] = {
      {".manifest.json", AssetKind::MANIFEST}, {".mesh.json", AssetKind::MESH}, {".json", AssetKind::TEMPLATE},
      {".anim", AssetKind::CLIP},              {".controller", AssetKind::CONTROLLER},
      {".png", AssetKind::TEXTURE},            {".wav", AssetKind::AUDIO},
      {".ogg", AssetKind::AUDIO},              {".txt", AssetKind::TEXT},
  };
  for (auto& [ending, kind] : endings)
    if (EndsWith(name, ending)) return kind;
  return AssetKind::BYTES;
}

const char* AssetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::TEMPLATE: return "template";
    case AssetKind::CLIP: return "animation clip";
    case AssetKind::CONTROLLER: return "animator controller";
    case AssetKind::MESH: return "mesh";
    case AssetKind::TEXTURE: return "texture";
    case AssetKind::AUDIO: return "audio clip";
    case AssetKind::TEXT: return "text";
    case AssetKind::MANIFEST: return "bundle manifest";
    case AssetKind::BYTES: return "bytes";
  }
  return "bytes";
}

bool AssetLoaders::Register(AssetKind kind, std::type_index type, AssetLoader loader) {
  for (auto& entry : Loaders())
    if (entry.first.first == kind && entry.first.second == type) {
      entry.second = std::move(loader);
      return true;
    }
  // Growing the vector may move its entries, so a pointer from Find holds only until a new pair is
  // registered.
  Loaders().push_back({{kind, type}, std::move(loader)});
  return true;
}

const AssetLoader* AssetLoaders::Find(AssetKind kind, std::type_index type) {
  for (auto& entry : Loaders())
    if (entry.first.first == kind && entry.first.second == type) return &entry.second;
  return nullptr;
}

std::vector<std::type_index> AssetLoaders::TypesOf(AssetKind kind) {
  std::vector<std::type_index> out;
  for (auto& entry : Loaders())
    if (entry.first.first == kind) out.push_back(entry.first.second);
  return out;
}

}  // namespace engine
