// The download cache of bundles, keyed by bundle name and version hash.
//
//   BundleCache cache = BundleCache::ForApp();            // <cache folder>/bundles
//   if (!cache.IsCached("pack1", hash)) cache.Store("pack1", hash, downloadedBytes);
//   auto bundle = cache.Load("pack1", hash);
//   cache.DeleteOtherVersions("pack1", hash);
//
// Layout: <folder>/<bundle name>/<hash>, one file per version, each the bundle's archive as
// downloaded, written atomically. Store checks that the bytes are a bundle whose content hash is
// the version asked for, so the cache never holds a version under a wrong name. The newest version
// is the one stored or loaded last.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetBundle;

class BundleCache {
 public:
  explicit BundleCache(std::string folder);
  // The running app's cache (or the default one outside an app).
  static BundleCache ForApp();

  const std::string& Folder() const { return folder_; }
  // The cached hashes of `name`, newest first.
  std::vector<std::string> CachedVersions(std::string_view name) const;
  bool IsCached(std::string_view name, std::string_view hash) const;
  // Keeps `bytes` as version `hash` of `name`: empty string, or the reason it was refused (logged).
  [[nodiscard]] std::string Store(std::string_view name, std::string_view hash, std::string_view bytes);
  // The cached version, or null and an error line. A cached file that no longer opens is removed.
  std::shared_ptr<AssetBundle> Load(std::string_view name, std::string_view hash);
  std::string PathOf(std::string_view name, std::string_view hash) const;
  // Writes bytes already checked to be version `hash` of `name`; logs nothing, so the asset worker
  // thread may call it. Empty string or the reason.
  [[nodiscard]] std::string WriteChecked(std::string_view name, std::string_view hash, std::string_view bytes) const;
  // Makes that version the newest (it was just used).
  void MarkUsed(std::string_view name, std::string_view hash) const;
  // Removes every version of `name` but `keep`; returns how many went.
  int DeleteOtherVersions(std::string_view name, std::string_view keep);
  bool Delete(std::string_view name, std::string_view hash);
  void Clear();

 private:
  void Touch(const std::string& path) const;
  std::string folder_;
};

}  // namespace engine
