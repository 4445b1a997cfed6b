/*
 * Reads a tree of platform folders into memory once and answers lookups from it. Load fills a
 * store and hands it out as const, so Find afterwards does two map searches and touches no disk.
 * The File that Find returns lives inside the store, so a caller must hold its shared_ptr to the
 * store while it uses the pointer.
 */
#include "server/bundle_store.h"

#include <fstream>
#include <iterator>

#include "server/settings_content.h"

namespace Brannoc::Server {

std::shared_ptr<const BundleStore> BundleStore::Load(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) throw ContentError(folder.string() + ": not a folder");
  auto store = std::make_shared<BundleStore>();
  for (const auto& platform : std::filesystem::directory_iterator(folder)) {
    const std::string platform_name = platform.path().filename().string();
    if (platform_name.starts_with(".") || !platform.is_directory()) continue;
    auto& files = store->platforms_[platform_name];
    for (const auto& entry : std::filesystem::directory_iterator(platform.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".") || !entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      auto bytes = std::make_shared<std::string>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A failed open sets failbit without eofbit, so it throws here instead of storing an empty
      // bundle.
      if (!in && !in.eof()) throw ContentError(platform_name + "/" + name + ": cannot be read");
      files[name] = File{std::move(bytes)};
      ++store->count_;
    }
  }
  return store;
}

const BundleStore::File* BundleStore::Find(std::string_view platform, std::string_view name) const {
  const auto p = platforms_.find(platform);
  if (p == platforms_.end()) return nullptr;
  const auto f = p->second.find(name);
  return f == p->second.end() ? nullptr : &f->second;
}

}  // namespace Brannoc::Server
