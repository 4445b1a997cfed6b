// Asset bundles: one archive file of named assets (templates, meshes, textures and sprites,
// animation clips and controllers, sounds, texts), loaded from a file or from downloaded bytes.
//
//   auto bundle = AssetBundle::LoadFromFile(Application::PackageDir() + "/assets/general");
//   if (!bundle) ...                                            // the error line is in the log
//   for (const std::string& name : bundle->AssetNames()) ...    // "Panels/SettingsPanel.json", ...
//   std::shared_ptr<Template> panel = bundle->Load<Template>("Panels/SettingsPanel.json");
//   std::optional<std::string> raw = bundle->LoadBytes("Credits.txt");
//
//   Routine Loader::Load() {                                   // asynchronously, in a routine
//     auto request = AssetBundle::LoadFromFileAsync(path);     // read and opened on a worker thread
//     co_await request->Wait();                                // polled once per frame
//     auto bundle = request->Bundle();                         // empty when it failed
//     auto asset = bundle->LoadAsync<Template>("Obstacles/Bar.json");
//     co_await asset->Wait();
//     Instantiate(*asset->Get<Template>());
//   }
//   bundle->Unload();                                          // assets taken before stay usable
//
// The archive is a zip file (so `unzip -l` lists it) in which each entry is one asset, named by its
// path inside the archive with "/" between folders; the ending of the name tells the asset's kind
// (see asset_loaders.h). Folder entries are skipped. Entries are stored (PNG, OGG) or deflated.
// An archive is refused whole when it holds more than the limits below, an entry whose name is not
// a path inside the bundle ("../x", "/x", "C:\\x", "a//b"), or an entry that is a symbolic link or
// another kind of file than a regular one; an asset that unpacks to another size than it declares
// is refused when it is read.
// Nothing else is in the archive: the bundle's name is its file name, and its version hash is the
// hash of its contents (ContentHash), so packing the same files again gives the same version.
// `brannoc-content bundle SRC_DIR OUT_FILE` makes one (see bundle_writer.h).
//
// Templates in a bundle may name other assets of the same bundle ("Textures/Bar.png" for a texture
// field): those names are looked up in the bundle first, then in the AssetTable.
//
// A damaged or truncated archive, a missing asset, or an asset that its loader refuses is an error
// line in the log and an empty result, never a crash. An asset is made once per type: loading it
// again gives the same object until the bundle is unloaded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/assets/asset_loaders.h"
#include "engine/core/asset_table.h"
#include "engine/routine/routine.h"

namespace engine {

class BundleRequest;
class AssetRequest;
struct BundleArchive;

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
 public:
  // What one bundle may hold. No bundle of the game comes near these; an archive past them is
  // damaged or hostile, and believing it would let a small download ask for gigabytes of memory
  // or minutes of unpacking (deflate packs 1,000 bytes of zeros into one).
  static constexpr size_t kMaxAssets = 16384;                    // entries, folders included: names are
                                                                 // listed and searched whole
  static constexpr uint64_t kMaxAssetBytes = uint64_t(256) << 20;  // one asset, unpacked
  static constexpr uint64_t kMaxBundleBytes = uint64_t(1) << 30;   // every asset together, unpacked

  // The bundle in the file at `path`, named `name` (the file name when empty). On failure logs an
  // error and gives null; `error` (when given) receives the reason.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string name = {},
                                                   std::string* error = nullptr);
  // The bundle in `bytes` (a download), named `name`.
  static std::shared_ptr<AssetBundle> LoadFromBytes(std::string bytes, std::string name, std::string* error = nullptr);
  // The same, reading and opening the archive on the asset worker thread of the running app.
  static std::shared_ptr<BundleRequest> LoadFromFileAsync(const std::string& path, std::string name = {});
  static std::shared_ptr<BundleRequest> LoadFromBytesAsync(std::string bytes, std::string name);

  ~AssetBundle();

  const std::string& Name() const { return name_; }
  // Every asset's name, sorted; empty once unloaded.
  std::vector<std::string> AssetNames() const;
  bool Contains(std::string_view asset) const;
  bool IsLoaded() const;
  // Unpacked size of the asset, or -1 when there is none.
  int64_t AssetSize(std::string_view asset) const;

  template <class T>
  std::shared_ptr<T> Load(std::string_view asset) {
    return std::static_pointer_cast<T>(LoadErased(asset, typeid(T)));
  }
  // The asset made as `type`, or null (and an error line) when it is missing, has no loader for
  // that type, or its loader refuses it.
  std::shared_ptr<void> LoadErased(std::string_view asset, std::type_index type);
  // The same, without the error line: for making an asset ahead of its use, which LoadErased then
  // finds made (or, when it did not load, tries again and says why).
  std::shared_ptr<void> Preload(std::string_view asset, std::type_index type);
  // The asset's bytes as stored, or nothing (and an error line).
  [[nodiscard]] std::optional<std::string> LoadBytes(std::string_view asset);
  // Same as LoadBytes, for texts.
  [[nodiscard]] std::optional<std::string> LoadText(std::string_view asset) { return LoadBytes(asset); }

  template <class T>
  std::shared_ptr<AssetRequest> LoadAsync(std::string_view asset) {
    return LoadErasedAsync(asset, typeid(T));
  }
  std::shared_ptr<AssetRequest> LoadErasedAsync(std::string_view asset, std::type_index type);

  // Closes the archive and forgets the assets made from it; whoever holds one keeps it.
  void Unload();
  // True once Unload ran (assets already taken stay usable; no new ones are made).
  bool IsUnloaded() const;

  // The version hash: 32 hexadecimal digits of BLAKE2b over every asset's name, packing method,
  // CRC, sizes and bytes as stored (packed), in name order: what each asset unpacks to is fixed by
  // those, so any change of the contents gives a new version, and no asset is unpacked to hash it.
  // Empty when the archive's stored bytes cannot be read (and an error line); an asset whose packed
  // bytes are damaged is refused when it is read.
  std::string ContentHash();

  // Looks up assets of this bundle by type and name, quietly; for documents naming them.
  AssetTable::Resolver LocalResolver();

 private:
  friend class BundleDownload;
  AssetBundle() = default;

  // The asynchronous paths: archives are opened, read and hashed on the worker thread (these log
  // nothing and touch no bundle), bundles and assets are made and published on the main thread.
  [[nodiscard]] static std::shared_ptr<BundleArchive> OpenArchive(std::string bytes, std::string& error);
  static std::shared_ptr<AssetBundle> FromArchive(std::shared_ptr<BundleArchive> archive, std::string name);
  [[nodiscard]] static std::string HashArchive(BundleArchive& archive, std::string& error);
  [[nodiscard]] static std::optional<std::string> ReadEntry(BundleArchive& archive, std::string_view asset, std::string& error);
  // quiet: nothing logged but a loader's refusal; report_refusal false: not that either.
  std::shared_ptr<void> MakeAsset(std::string_view asset, std::type_index type, std::string bytes, bool quiet,
                                  bool report_refusal = true);

  std::shared_ptr<void> Find(std::string_view asset, std::type_index type, bool quiet, bool report_refusal = true);
  std::shared_ptr<void> Cached(std::string_view asset, std::type_index type) const;

  std::string name_;
  std::shared_ptr<BundleArchive> archive_;  // shared with jobs on the worker thread
  std::map<std::pair<std::string, std::type_index>, std::shared_ptr<void>> made_;
  std::set<std::pair<std::string, std::type_index>> making_;  // against documents that name themselves
};

}  // namespace engine
