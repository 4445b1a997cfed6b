#include "engine/core/asset_table.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {
struct Table {
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>, std::less<>> assets;
  std::unordered_map<const void*, std::string> names;
  std::vector<std::pair<int, AssetTable::Resolver>> resolvers;
  int next_resolver = 0;
};
// Never destroyed: assets that die during the program's exit (held by statics) still forget
// their names here.
Table& T() {
  static Table* t = new Table();
  return *t;
}
}  // namespace

void AssetTable::AddErased(std::type_index type, std::string name, std::shared_ptr<void> asset) {
  T().names[asset.get()] = name;
  T().assets[{type, std::move(name)}] = std::move(asset);
}

std::shared_ptr<void> AssetTable::FindErased(std::type_index type, std::string_view name) {
  auto it = T().assets.find(std::pair<std::type_index, std::string>(type, std::string(name)));
  if (it != T().assets.end()) return it->second;
  for (auto& [id, resolve] : T().resolvers) {
    if (auto found = resolve(type, name)) {
      T().names[found.get()] = std::string(name);
      return found;
    }
  }
  return nullptr;
}

void AssetTable::RemoveErased(std::type_index type, std::string_view name) {
  auto it = T().assets.find(std::pair<std::type_index, std::string>(type, std::string(name)));
  if (it == T().assets.end()) return;
  T().names.erase(it->second.get());
  T().assets.erase(it);
}

std::string AssetTable::NameOf(const void* asset) {
  auto it = T().names.find(asset);
  return it == T().names.end() ? std::string() : it->second;
}

void AssetTable::NameAsset(const void* asset, std::string name) { T().names[asset] = std::move(name); }

void AssetTable::ForgetName(const void* asset) { T().names.erase(asset); }

int AssetTable::AddResolver(Resolver resolver) {
  int id = ++T().next_resolver;
  T().resolvers.emplace_back(id, std::move(resolver));
  return id;
}

void AssetTable::RemoveResolver(int id) {
  std::erase_if(T().resolvers, [id](auto& r) { return r.first == id; });
}

void AssetTable::Clear() {
  T().assets.clear();
  T().names.clear();
}

}  // namespace engine
