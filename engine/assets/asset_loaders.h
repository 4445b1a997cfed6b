// What the assets of a bundle are, and who makes them from their bytes.
//
// An asset's kind comes from the end of its name (the path inside the archive):
//
//   ".manifest.json"  MANIFEST    the bundle manifest (BundleManifest)
//   ".mesh.json"      MESH        a mesh (the renderer's)
//   ".json"           TEMPLATE    an object template (engine::Template)
//   ".anim"           CLIP        an animation clip (JSON, engine::AnimationClip)
//   ".controller"     CONTROLLER  an animator controller (JSON, engine::AnimatorController)
//   ".png"            TEXTURE     a texture or sprite (the renderer's)
//   ".wav" ".ogg"     AUDIO       a sound (engine::AudioClip)
//   ".txt"            TEXT        a text (std::string)
//   anything else     BYTES       only as raw bytes (AssetBundle::LoadBytes)
// Longer endings are tried first; letter case does not matter.
//
// The module that owns an asset type registers a loader for (kind, C++ type), once, in a .cpp:
//
//   BRANNOC_REGISTER_ASSET_LOADER(AudioClip, AssetKind::AUDIO,
//       [](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<AudioClip>> {
//         auto clip = AudioClip::FromBytes(std::move(bytes), ctx.Stem);
//         if (!clip) return Result<std::shared_ptr<AudioClip>>::Failure("not a WAV or OGG sound");
//         return clip;
//       });
//
// A kind may have loaders for several types (a PNG as a Texture and as a Sprite); bundle->Load<T>
// picks the loader of T for the asset's kind. Loaders run on the main thread (they may touch the
// GPU); only reading and unpacking the bytes is done on the worker thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/asset_table.h"
#include "engine/core/result.h"

namespace engine {

class AssetBundle;

enum class AssetKind { TEMPLATE, CLIP, CONTROLLER, MESH, TEXTURE, AUDIO, TEXT, MANIFEST, BYTES };

AssetKind KindOfAssetName(std::string_view name);
const char* AssetKindName(AssetKind kind);

struct AssetLoadContext {
  const AssetBundle& Bundle;
  std::string Name{};  // the asset's name in the bundle ("Panels/Settings.json")
  std::string Stem{};  // the file name without folders and kind ending ("Settings")
  // Finds other assets of the same bundle by type and name, for documents that name them.
  AssetTable::Resolver LocalAssets{};
};

using AssetLoader = std::function<Result<std::shared_ptr<void>>(std::string bytes, const AssetLoadContext& ctx)>;

class AssetLoaders {
 public:
  static bool Register(AssetKind kind, std::type_index type, AssetLoader loader);
  template <class T, class F>
  static bool Register(AssetKind kind, F typed) {
    return Register(kind, typeid(T), [typed](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<void>> {
      Result<std::shared_ptr<T>> r = typed(std::move(bytes), ctx);
      if (!r.Ok()) return Result<std::shared_ptr<void>>::Failure(r.Error());
      return std::static_pointer_cast<void>(r.Value());
    });
  }
  // The loader of `type` for `kind`, or null.
  static const AssetLoader* Find(AssetKind kind, std::type_index type);
  // Every type that assets of `kind` can be loaded as.
  static std::vector<std::type_index> TypesOf(AssetKind kind);
};

}  // namespace engine

#define BRANNOC_ASSET_LOADER_CONCAT2(a, b) a##b
#define BRANNOC_ASSET_LOADER_CONCAT(a, b) BRANNOC_ASSET_LOADER_CONCAT2(a, b)
#define BRANNOC_REGISTER_ASSET_LOADER(TYPE, KIND, FN)                                          \
  [[maybe_unused]] static const bool BRANNOC_ASSET_LOADER_CONCAT(brannoc_asset_loader_, __LINE__) = \
      ::engine::AssetLoaders::Register<TYPE>(KIND, FN)
