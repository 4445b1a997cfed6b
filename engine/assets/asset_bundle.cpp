#include "engine/assets/asset_bundle.h"

#include <sodium.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/file_util.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// No asset of the game comes near this; a larger claim is a damaged or hostile archive, and
// believing it would let a small download ask for gigabytes of memory.
constexpr zip_uint64_t kMaxAssetBytes = zip_uint64_t(256) << 20;
constexpr size_t kMinArchiveBytes = 22;  // the end-of-central-directory record alone

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string Stem(std::string_view asset) {
  std::string_view file = asset.substr(asset.find_last_of('/') == std::string_view::npos ? 0 : asset.find_last_of('/') + 1);
  size_t dot = file.find('.');
  return std::string(file.substr(0, dot));
}

}  // namespace

struct BundleArchive {
  struct Entry {
    zip_uint64_t index;
    zip_uint64_t size;
  };
  std::string bytes;  // the archive; the zip reads it in place
  zip_t* zip = nullptr;
  std::mutex mutex;   // libzip handles are not shared between threads
  std::map<std::string, Entry, std::less<>> entries;

  ~BundleArchive() {
    if (zip) zip_discard(zip);
  }

  // Reads one entry; the caller holds `mutex`.
  std::optional<std::string> Read(std::string_view asset, std::string& error) {
    if (!zip) {
      error = "the bundle was unloaded";
      return std::nullopt;
    }
    auto it = entries.find(asset);
    if (it == entries.end()) {
      error = "no such asset";
      return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(zip, it->second.index, 0);
    if (!f) {
      error = zip_strerror(zip);
      return std::nullopt;
    }
    std::string out(size_t(it->second.size), '\0');
    size_t at = 0;
    bool ok = true;
    while (at < out.size()) {
      zip_int64_t n = zip_fread(f, out.data() + at, out.size() - at);
      if (n <= 0) {
        ok = false;
        break;
      }
      at += size_t(n);
    }
    char extra;
    // Reading past the end makes libzip check the CRC, and catches an entry longer than it says.
    if (ok && zip_fread(f, &extra, 1) != 0) ok = false;
    if (!ok) error = zip_file_strerror(f);
    if (ok && at != out.size()) {
      ok = false;
      error = "the entry is shorter than it says";
    }
    zip_fclose(f);
    if (!ok) {
      if (error.empty()) error = "the entry cannot be read";
      return std::nullopt;
    }
    return out;
  }
};

// ---- opening ----------------------------------------------------------------------------------

std::shared_ptr<BundleArchive> AssetBundle::OpenArchive(std::string bytes, std::string& error) {
  if (bytes.size() < kMinArchiveBytes) {
    error = "too short to be a bundle archive (" + std::to_string(bytes.size()) + " bytes)";
    return nullptr;
  }
  auto archive = std::make_shared<BundleArchive>();
  archive->bytes = std::move(bytes);
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* src = zip_source_buffer_create(archive->bytes.data(), archive->bytes.size(), 0, &zerr);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr) : nullptr;
  if (!za) {
    error = std::string("not a readable bundle archive: ") + zip_error_strerror(&zerr);
    if (src) zip_source_free(src);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_error_fini(&zerr);
  archive->zip = za;
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_uint64_t want = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || (st.valid & want) != want || !st.name) {
      error = "entry " + std::to_string(i) + " cannot be read: " + zip_strerror(za);
      return nullptr;
    }
    std::string entry = st.name;
    if (entry.empty() || entry.back() == '/') continue;  // folders
    if (st.encryption_method != ZIP_EM_NONE) {
      error = "asset " + Quoted(entry) + " is encrypted";
      return nullptr;
    }
    if (!zip_compression_method_supported(st.comp_method, 0)) {
      error = "asset " + Quoted(entry) + " is packed with an unknown method";
      return nullptr;
    }
    if (st.size > kMaxAssetBytes) {
      error = "asset " + Quoted(entry) + " claims " + std::to_string(st.size) + " bytes";
      return nullptr;
    }
    if (!archive->entries.emplace(entry, BundleArchive::Entry{zip_uint64_t(i), st.size}).second) {
      error = "asset " + Quoted(entry) + " appears twice";
      return nullptr;
    }
  }
  return archive;
}

std::shared_ptr<AssetBundle> AssetBundle::FromArchive(std::shared_ptr<BundleArchive> archive, std::string name) {
  auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle());
  bundle->archive_ = std::move(archive);
  bundle->name_ = std::move(name);
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromBytes(std::string bytes, std::string name, std::string* error) {
  std::string why;
  auto archive = OpenArchive(std::move(bytes), why);
  if (!archive) {
    std::string message = "Bundle " + Quoted(name) + " could not be loaded: " + why;
    Log::Error(message);
    if (error) *error = message;
    return nullptr;
  }
  return FromArchive(std::move(archive), std::move(name));
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string name, std::string* error) {
  if (name.empty()) name = std::filesystem::path(path).filename().string();
  std::optional<std::string> bytes = ReadFile(path);
  if (!bytes) {
    std::string message = "Bundle " + Quoted(name) + " could not be loaded: cannot read " + path + ": " + std::strerror(errno);
    Log::Error(message);
    if (error) *error = message;
    return nullptr;
  }
  std::string why;
  auto archive = OpenArchive(std::move(*bytes), why);
  if (!archive) {
    std::string message = "Bundle " + Quoted(name) + " could not be loaded from " + path + ": " + why;
    Log::Error(message);
    if (error) *error = message;
    return nullptr;
  }
  return FromArchive(std::move(archive), std::move(name));
}

AssetBundle::~AssetBundle() = default;

// ---- contents ---------------------------------------------------------------------------------

std::vector<std::string> AssetBundle::AssetNames() const {
  std::vector<std::string> out;
  if (!archive_) return out;
  std::lock_guard<std::mutex> lock(archive_->mutex);
  if (!archive_->zip) return out;
  for (auto& [name, entry] : archive_->entries) out.push_back(name);
  return out;
}

bool AssetBundle::Contains(std::string_view asset) const {
  if (!archive_) return false;
  std::lock_guard<std::mutex> lock(archive_->mutex);
  return archive_->zip && archive_->entries.find(asset) != archive_->entries.end();
}

bool AssetBundle::IsLoaded() const {
  if (!archive_) return false;
  std::lock_guard<std::mutex> lock(archive_->mutex);
  return archive_->zip != nullptr;
}

int64_t AssetBundle::AssetSize(std::string_view asset) const {
  if (!archive_) return -1;
  std::lock_guard<std::mutex> lock(archive_->mutex);
  auto it = archive_->entries.find(asset);
  if (!archive_->zip || it == archive_->entries.end()) return -1;
  return int64_t(it->second.size);
}

std::optional<std::string> AssetBundle::ReadEntry(BundleArchive& archive, std::string_view asset, std::string& error) {
  std::lock_guard<std::mutex> lock(archive.mutex);
  return archive.Read(asset, error);
}

std::optional<std::string> AssetBundle::LoadBytes(std::string_view asset) {
  std::string why;
  std::optional<std::string> bytes = archive_ ? ReadEntry(*archive_, asset, why) : std::nullopt;
  if (!bytes) {
    if (why == "no such asset") Log::Error("Bundle " + Quoted(name_) + " has no asset " + Quoted(asset));
    else Log::Error("Asset " + Quoted(asset) + " of bundle " + Quoted(name_) + " could not be read: " + why);
  }
  return bytes;
}

std::shared_ptr<void> AssetBundle::Cached(std::string_view asset, std::type_index type) const {
  auto it = made_.find({std::string(asset), type});
  return it == made_.end() ? nullptr : it->second;
}

std::shared_ptr<void> AssetBundle::MakeAsset(std::string_view asset, std::type_index type, std::string bytes, bool quiet) {
  if (auto made = Cached(asset, type)) return made;
  AssetKind kind = KindOfAssetName(asset);
  const AssetLoader* loader = AssetLoaders::Find(kind, type);
  if (!loader) {
    if (!quiet)
      Log::Error("Asset " + Quoted(asset) + " of bundle " + Quoted(name_) + " is a " + AssetKindName(kind) +
                 ", which cannot be loaded as the type asked for");
    return nullptr;
  }
  auto key = std::make_pair(std::string(asset), type);
  if (making_.count(key)) return nullptr;  // a document that names itself
  making_.insert(key);
  AssetLoadContext ctx{*this, std::string(asset), Stem(asset), LocalResolver()};
  Result<std::shared_ptr<void>> made = (*loader)(std::move(bytes), ctx);
  making_.erase(key);
  if (!made.Ok() || !made.Value()) {
    Log::Error("Asset " + Quoted(asset) + " of bundle " + Quoted(name_) + " could not be loaded: " +
               (made.Ok() ? std::string("its loader gave nothing") : made.Error()));
    return nullptr;
  }
  // Named for the documents that save a reference to it; the name goes when the asset does.
  std::shared_ptr<void> original = std::move(made.Value());
  void* raw = original.get();
  std::shared_ptr<void> named(raw, [original](void* p) mutable {
    AssetTable::ForgetName(p);
    original.reset();
  });
  AssetTable::NameAsset(raw, std::string(asset));
  made_[key] = named;
  return named;
}

std::shared_ptr<void> AssetBundle::Find(std::string_view asset, std::type_index type, bool quiet) {
  if (auto made = Cached(asset, type)) return made;
  if (!AssetLoaders::Find(KindOfAssetName(asset), type)) {
    if (!quiet) MakeAsset(asset, type, {}, false);  // logs why
    return nullptr;
  }
  std::string why;
  std::optional<std::string> bytes = archive_ ? ReadEntry(*archive_, asset, why) : std::nullopt;
  if (!bytes) {
    if (!quiet) {
      if (why == "no such asset") Log::Error("Bundle " + Quoted(name_) + " has no asset " + Quoted(asset));
      else Log::Error("Asset " + Quoted(asset) + " of bundle " + Quoted(name_) + " could not be read: " + why);
    }
    return nullptr;
  }
  return MakeAsset(asset, type, std::move(*bytes), quiet);
}

std::shared_ptr<void> AssetBundle::LoadErased(std::string_view asset, std::type_index type) {
  return Find(asset, type, false);
}

void AssetBundle::Unload() {
  if (archive_) {
    std::lock_guard<std::mutex> lock(archive_->mutex);
    if (archive_->zip) zip_discard(archive_->zip);
    archive_->zip = nullptr;
    archive_->entries.clear();
  }
  made_.clear();
}

bool AssetBundle::IsUnloaded() const {
  if (!archive_) return true;
  std::lock_guard<std::mutex> lock(archive_->mutex);
  return archive_->zip == nullptr;
}

std::string AssetBundle::HashArchive(BundleArchive& archive, std::string& error) {
  if (sodium_init() < 0) {
    error = "libsodium could not start";
    return {};
  }
  std::lock_guard<std::mutex> lock(archive.mutex);
  if (!archive.zip) {
    error = "the bundle was unloaded";
    return {};
  }
  crypto_generichash_state state;
  constexpr size_t kHashBytes = 16;
  crypto_generichash_init(&state, nullptr, 0, kHashBytes);
  for (auto& [asset, entry] : archive.entries) {
    std::string why;
    std::optional<std::string> bytes = archive.Read(asset, why);
    if (!bytes) {
      error = "asset " + Quoted(asset) + ": " + why;
      return {};
    }
    unsigned char size[8];
    for (int i = 0; i < 8; ++i) size[i] = static_cast<unsigned char>((uint64_t(bytes->size()) >> (8 * i)) & 0xff);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(asset.data()), asset.size() + 1);  // with its NUL
    crypto_generichash_update(&state, size, sizeof size);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  }
  unsigned char out[kHashBytes];
  crypto_generichash_final(&state, out, kHashBytes);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char b : out) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

std::string AssetBundle::ContentHash() {
  if (!archive_) return {};
  std::string why;
  std::string hash = HashArchive(*archive_, why);
  if (hash.empty()) Log::Error("Bundle " + Quoted(name_) + " cannot be read whole: " + why);
  return hash;
}

AssetTable::Resolver AssetBundle::LocalResolver() {
  std::weak_ptr<AssetBundle> weak = weak_from_this();
  return [weak](std::type_index type, std::string_view asset) -> std::shared_ptr<void> {
    auto bundle = weak.lock();
    if (!bundle) return nullptr;
    if (bundle->Contains(asset)) return bundle->Find(asset, type, true);
    // Documents may name an asset by its file name alone ("Wave" for "Anim/Wave.anim") when only
    // one asset of a kind that makes this type has that name.
    std::string found;
    for (const std::string& name : bundle->AssetNames()) {
      if (Stem(name) != asset || !AssetLoaders::Find(KindOfAssetName(name), type)) continue;
      if (!found.empty()) return nullptr;  // ambiguous
      found = name;
    }
    return found.empty() ? nullptr : bundle->Find(found, type, true);
  };
}

}  // namespace engine
