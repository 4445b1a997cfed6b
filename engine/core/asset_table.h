// Named assets shared by every scene: built-in meshes and materials, and whatever the bundles
// publish. Template fields that hold assets (std::shared_ptr<Mesh>, <Material>, <AudioClip> ...)
// are written as these names.
//
//   AssetTable::Add<Mesh>("Cube", MakeBoxMesh());
//   std::shared_ptr<Mesh> m = AssetTable::Find<Mesh>("Cube");
//   AssetTable::AddResolver(...);   // looked up on demand when a name is not in the table
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class AssetTable {
 public:
  using Resolver = std::function<std::shared_ptr<void>(std::type_index type, std::string_view name)>;

  template <class T>
  static void Add(std::string name, std::shared_ptr<T> asset) {
    AddErased(typeid(T), std::move(name), std::static_pointer_cast<void>(std::move(asset)));
  }
  template <class T>
  static std::shared_ptr<T> Find(std::string_view name) {
    return std::static_pointer_cast<T>(FindErased(typeid(T), name));
  }
  template <class T>
  static void Remove(std::string_view name) { RemoveErased(typeid(T), name); }
  // The name an asset was added or resolved under; empty when unknown.
  static std::string NameOf(const void* asset);
  static int AddResolver(Resolver resolver);
  static void RemoveResolver(int id);
  static void Clear();

  static void AddErased(std::type_index type, std::string name, std::shared_ptr<void> asset);
  static std::shared_ptr<void> FindErased(std::type_index type, std::string_view name);
  static void RemoveErased(std::type_index type, std::string_view name);
  // Remembers the name of an asset that did not come through Add (a bundle's asset, say).
  static void NameAsset(const void* asset, std::string name);
  // Forgets it again: for an asset being destroyed, so that the table does not grow with every
  // asset ever made and a later object at the same address does not inherit the name.
  static void ForgetName(const void* asset);
};

}  // namespace engine
