/*
 * Keeps one process-wide table of assets by type and name, plus the way back from an address to
 * its name. A lookup tries the table first and then the resolvers, whose finds are given a name
 * but not stored, so the next lookup asks again. Names are keyed by bare address and keep nothing
 * alive, so a dying asset's entry has to be removed with ForgetName.
 */
#include "engine/core/asset_table.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {
struct Table {
  // The type is part of the key, so a mesh and a material may both be called "Cube".
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>, std::less<>> Assets;
  std::unordered_map<const void*, std::string> Names;
  std::vector<std::pair<int, AssetTable::Resolver>> Resolvers;
  int NextResolver = 0;
};
// Never destroyed: assets that die during the program's exit (held by statics) still forget
// their names here.
Table& T() {
  static Table* t = new Table();
  return *t;
}
}  // namespace

void AssetTable::AddErased(std::type_index type, std::string name, std::shared_ptr<void> asset) {
  T().Names[asset.get()] = name;
  T().Assets[{type, std::move(name)}] = std::move(asset);
}

std::shared_ptr<void> AssetTable::FindErased(std::type_index type, std::string_view name) {
  auto it = T().Assets.find(std::pair<std::type_index, std::string>(type, std::string(name)));
  if (it != T().Assets.end()) return it->second;
  // The oldest resolver is asked first. It must return an object of the type asked for, because
  // Find casts without a check, and must not add or remove resolvers during this loop.
  for (auto& [id, resolve] : T().Resolvers) {
    if (auto found = resolve(type, name)) {
      T().Names[found.get()] = std::string(name);
      return found;
    }
  }
  return nullptr;
}

void AssetTable::RemoveErased(std::type_index type, std::string_view name) {
  auto it = T().Assets.find(std::pair<std::type_index, std::string>(type, std::string(name)));
  if (it == T().Assets.end()) return;
  T().Names.erase(it->second.get());
  T().Assets.erase(it);
}

std::string AssetTable::NameOf(const void* asset) {
  auto it = T().Names.find(asset);
  return it == T().Names.end() ? std::string() : it->second;
}

void AssetTable::NameAsset(const void* asset, std::string name) { T().Names[asset] = std::move(name); }

void AssetTable::ForgetName(const void* asset) { T().Names.erase(asset); }

int AssetTable::AddResolver(Resolver resolver) {
  int id = ++T().NextResolver;
  T().Resolvers.emplace_back(id, std::move(resolver));
  return id;
}

void AssetTable::RemoveResolver(int id) {
  std::erase_if(T().Resolvers, [id](auto& r) { return r.first == id; });
}

void AssetTable::Clear() {
  // Resolvers stay registered, so names they know can still be found afterwards.
  T().Assets.clear();
  T().Names.clear();
}

}  // namespace engine
