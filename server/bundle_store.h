// BundleStore: the asset bundles the server hosts, read from the --bundles folder.
//
//   std::shared_ptr<const BundleStore> bundles = BundleStore::Load("/srv/bundles");
//   const BundleStore::File* f = bundles->Find("Android", "general");
//
// The folder holds one folder per platform ("Android", "iOS", ...) as `brannoc-content bundle` and
// `brannoc-content manifest` fill them: bundles, their ".manifest" texts and the manifest bundle
// named like the platform. Every regular file there is read into memory at load; a request names
// a file only by looking its platform and name up in that listing, so no text of a request ever
// becomes a path. Hidden files (a leading ".") are left out. A reload makes a new store.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Brannoc::Server {

class BundleStore {
 public:
  struct File {
    std::shared_ptr<const std::string> Bytes;
  };

  // Throws ContentError (settings_content.h) when the folder or a file in it cannot be read.
  static std::shared_ptr<const BundleStore> Load(const std::filesystem::path& folder);

  // Null when the listing has no such file.
  const File* Find(std::string_view platform, std::string_view name) const;

  std::size_t FileCount() const { return count_; }

 private:
  std::map<std::string, std::map<std::string, File, std::less<>>, std::less<>> platforms_;
  std::size_t count_ = 0;
};

class BundleStoreHolder {
 public:
  explicit BundleStoreHolder(std::shared_ptr<const BundleStore> store) : store_(std::move(store)) {}
  std::shared_ptr<const BundleStore> Get() const { return store_.load(std::memory_order_acquire); }
  void Set(std::shared_ptr<const BundleStore> store) { store_.store(std::move(store), std::memory_order_release); }

 private:
  std::atomic<std::shared_ptr<const BundleStore>> store_;
};

}  // namespace Brannoc::Server
