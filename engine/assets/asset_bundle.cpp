/*
 * Opens a zip archive held in memory, checks every entry before accepting the bundle, and turns
 * entries into typed assets that are made once and then shared. A load passes from the cache to
 * the loader lookup, the unpacking of the entry, the loader itself and back into the cache. A
 * loader may ask for further assets of the same bundle through a resolver, which leads into the
 * same path again. The archive's mutex guards the zip handle and the entry table and is released
 * before a loader runs. After unloading, the archive object remains with a null handle, which
 * later calls test for.
 */
#include "engine/assets/asset_bundle.h"

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/file_util.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr size_t kMinArchiveBytes = 22;  // the end-of-central-directory record alone

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The file name up to its first dot, not its last: "Anim/Wave.anim" gives "Wave" and "a/b.c.d"
// gives "b". A name without a dot comes back whole.
std::string Stem(std::string_view asset) {
  std::string_view file = asset.substr(asset.find_last_of('/') == std::string_view::npos ? 0 : asset.find_last_of('/') + 1);
  size_t dot = file.find('.');
  return std::string(file.substr(0, dot));
}

// Why an entry's name is not a path inside the bundle's folder on every platform we run on, or
// empty when it is. Names are relative, "/" between folders; a folder's name ends in "/".
std::string UnsafeNameReason(std::string_view name) {
  if (name.front() == '/') return "it begins with \"/\"";
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return "it begins with a drive letter";
  if (name.find('\\') != std::string_view::npos) return "it holds \"\\\"";
  if (name.back() == '/') name.remove_suffix(1);
  // The bound is <= so that an empty last part is seen too: "a//" loses one slash, leaving "a/",
  // and the second turn starts at 2, the end, and finds nothing there. For "a/b" the turns start
  // at 0 and 2, then at becomes 4 and the loop ends.
  for (size_t at = 0; at <= name.size();) {
    size_t slash = std::min(name.find('/', at), name.size());
    std::string_view part = name.substr(at, slash - at);
    if (part.empty()) return "it holds an empty part";
    if (part == "..") return "it holds a \"..\" part";
    if (part == ".") return "it holds a \".\" part";
    at = slash + 1;
  }
  return {};
}

// Why an entry is not a file or a folder (a symbolic link, a device), or empty when it is one or
// says nothing. Only archives made on Unix keep the file's type, in the high half of the external
// attributes.
std::string NotAFileReason(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX) return {};
  // The high half holds the Unix mode, and the mask keeps only its type bits: a mode of 0120777
  // gives 0120000, a link. Zero means that the archive's writer recorded no type, which is
  // accepted like a regular file (0100000) or a folder (0040000).
  const zip_uint32_t type = (attributes >> 16) & 0170000;
  if (type == 0 || type == 0100000 || type == 0040000) return {};
  return type == 0120000 ? "is a symbolic link, not a file" : "is not a regular file";
}

}  // namespace

// The zip handle with the bytes it reads and an index of its files. Bytes must not change or move
// while Zip is open, because libzip keeps a pointer into it. A null Zip means unloaded, and
// Entries is then empty as well.
struct BundleArchive {
  struct Entry {
    zip_uint64_t Index;
    zip_uint64_t Size;       // unpacked
    zip_uint64_t CompSize;  // as stored
    zip_uint32_t Crc;
    zip_uint16_t Method;
  };
  std::string Bytes;  // the archive; the zip reads it in place
  zip_t* Zip = nullptr;
  std::mutex Mutex;   // libzip handles are not shared between threads
  // The transparent comparison lets a string_view be looked up without building a string. The
  // sorted order also fixes the order in which HashArchive feeds the entries.
  std::map<std::string, Entry, std::less<>> Entries;

  ~BundleArchive() {
    // Runs before the members are destroyed, so Bytes still exists while libzip lets go of it.
    // Discarding closes the archive without trying to write anything.
    if (Zip) zip_discard(Zip);
  }

  // Reads one entry; the caller holds `Mutex`.
  std::optional<std::string> Read(std::string_view asset, std::string& error) {
    if (!Zip) {
      error = "the bundle was unloaded";
      return std::nullopt;
    }
    auto it = Entries.find(asset);
    if (it == Entries.end()) {
      // LoadBytes and Find compare against this exact text to choose their message, so it has to
      // change in all three places together.
      error = "no such asset";
      return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(Zip, it->second.Index, 0);
    if (!f) {
      error = zip_strerror(Zip);
      return std::nullopt;
    }
    const zip_uint64_t declared = it->second.Size;
    // The whole declared size is allocated up front; OpenArchive has already refused entries that
    // declare more than kMaxAssetBytes.
    std::string out(size_t(declared), '\0');
    size_t at = 0;
    // Starts at 1 so that an entry declared empty, for which the loop below never reads, still
    // goes on to the read past the end.
    zip_int64_t n = 1;
    while (at < out.size() && (n = zip_fread(f, out.data() + at, out.size() - at)) > 0) at += size_t(n);
    // Reading past the end makes libzip check the CRC, and catches an entry longer than it says.
    char extra[4096];
    zip_uint64_t more = 0;
    // Still positive only when the buffer was filled without an error or an early end. With 10
    // bytes declared and 14 present, the first loop stops at 10 and this one counts 4 more, so the
    // message says 14.
    if (n > 0) {
      // Counted on to the end (at most the limit of one asset past what it declares), to say how long it is.
      while (more <= AssetBundle::kMaxAssetBytes && (n = zip_fread(f, extra, sizeof extra)) > 0) more += zip_uint64_t(n);
    }
    // The error belongs to the open entry, so it has to be read before zip_fclose, as does the
    // text taken from zip_file_strerror below.
    const bool inconsistent = n < 0 && zip_error_code_zip(zip_file_get_error(f)) == ZIP_ER_INCONS;
    std::string why;
    if (more > AssetBundle::kMaxAssetBytes) {
      why = "it holds more than " + std::to_string(at + more) + " bytes, not the " + std::to_string(declared) + " it declares";
    } else if (more > 0) {
      why = "it holds " + std::to_string(at + more) + " bytes, more than the " + std::to_string(declared) + " it declares";
    } else if (at < out.size() && (n == 0 || inconsistent)) {
      why = "it holds " + std::to_string(at) + " bytes, fewer than the " + std::to_string(declared) + " it declares";
    } else if (n < 0) {
      why = zip_file_strerror(f);
    }
    zip_fclose(f);
    if (!why.empty()) {
      error = std::move(why);
      return std::nullopt;
    }
    return out;
  }

  // Feeds the entry's bytes as stored (packed) to `state`; the caller holds `Mutex`.
  bool HashStored(const Entry& entry, crypto_generichash_state& state, std::string& error) {
    zip_file_t* f = zip_fopen_index(Zip, entry.Index, ZIP_FL_COMPRESSED);
    if (!f) {
      error = zip_strerror(Zip);
      return false;
    }
    unsigned char chunk[65536];
    zip_uint64_t at = 0;
    zip_int64_t n;
    while ((n = zip_fread(f, chunk, sizeof chunk)) > 0) {
      crypto_generichash_update(&state, chunk, size_t(n));
      at += zip_uint64_t(n);
    }
    if (n < 0) error = zip_file_strerror(f);
    else if (at != entry.CompSize)
      error = "it stores " + std::to_string(at) + " bytes, not the " + std::to_string(entry.CompSize) + " it declares";
    zip_fclose(f);
    return error.empty();
  }
};

// ---- opening ----------------------------------------------------------------------------------

std::shared_ptr<BundleArchive> AssetBundle::OpenArchive(std::string bytes, std::string& error) {
  if (bytes.size() < kMinArchiveBytes) {
    error = "too short to be a bundle archive (" + std::to_string(bytes.size()) + " bytes)";
    return nullptr;
  }
  auto archive = std::make_shared<BundleArchive>();
  // Moved into its final place before libzip is given the address, since moving a string may
  // change where its characters are.
  archive->Bytes = std::move(bytes);
  zip_error_t zerr;
  zip_error_init(&zerr);
  // The 0 tells libzip not to free the buffer, which stays owned by Bytes.
  zip_source_t* src = zip_source_buffer_create(archive->Bytes.data(), archive->Bytes.size(), 0, &zerr);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr) : nullptr;
  if (!za) {
    error = std::string("not a readable bundle archive: ") + zip_error_strerror(&zerr);
    // A successful open takes over the source; after a failed one it is still ours to free.
    if (src) zip_source_free(src);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_error_fini(&zerr);
  // Stored before the checks below, so that each early return closes the handle through the
  // archive's destructor.
  archive->Zip = za;
  zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0 || zip_uint64_t(count) > kMaxAssets) {
    error = "it holds " + std::to_string(count) + " entries, more than the limit of " + std::to_string(kMaxAssets);
    return nullptr;
  }
  zip_uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_uint64_t want = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                              ZIP_STAT_ENCRYPTION_METHOD;
    // libzip marks in `valid` which fields it could fill in, so a successful call alone does not
    // mean that the size or the CRC is known.
    if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || (st.valid & want) != want || !st.name) {
      error = "entry " + std::to_string(i) + " cannot be read: " + zip_strerror(za);
      return nullptr;
    }
    std::string entry = st.name;
    if (entry.empty()) continue;
    if (std::string why = UnsafeNameReason(entry); !why.empty()) {
      error = "asset " + Quoted(entry) + " has an unsafe name: " + why;
      return nullptr;
    }
    // Folders are left out of the index, but only after their names have passed the same check as
    // those of files.
    if (entry.back() == '/') continue;  // folders
    if (std::string why = NotAFileReason(za, zip_uint64_t(i)); !why.empty()) {
      error = "asset " + Quoted(entry) + " " + why;
      return nullptr;
    }
    if (st.encryption_method != ZIP_EM_NONE) {
      error = "asset " + Quoted(entry) + " is encrypted";
      return nullptr;
    }
    // The 0 asks whether this build of libzip can unpack the method, so an unsupported one fails
    // at opening rather than at the first read.
    if (!zip_compression_method_supported(st.comp_method, 0)) {
      error = "asset " + Quoted(entry) + " is packed with an unknown method";
      return nullptr;
    }
    // Has to come before the sum below, whose freedom from overflow rests on this limit.
    if (st.size > kMaxAssetBytes) {
      error = "asset " + Quoted(entry) + " unpacks to " + std::to_string(st.size) + " bytes, more than the limit of " +
              std::to_string(kMaxAssetBytes) + " for one asset";
      return nullptr;
    }
    total += st.size;  // no overflow: at most kMaxAssets entries of at most kMaxAssetBytes
    BundleArchive::Entry facts{zip_uint64_t(i), st.size, st.comp_size, st.crc, zip_uint16_t(st.comp_method)};
    // Names are compared byte by byte, so "a.png" and "A.png" count as two assets.
    if (!archive->Entries.emplace(entry, facts).second) {
      error = "asset " + Quoted(entry) + " appears twice";
      return nullptr;
    }
  }
  if (total > kMaxBundleBytes) {
    error = "its assets unpack to " + std::to_string(total) + " bytes, more than the limit of " + std::to_string(kMaxBundleBytes);
    return nullptr;
  }
  return archive;
}

// The bundle has to be owned by a shared_ptr from the start, because LocalResolver calls
// weak_from_this.
std::shared_ptr<AssetBundle> AssetBundle::FromArchive(std::shared_ptr<BundleArchive> archive, std::string name) {
  auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle());
  bundle->archive_ = std::move(archive);
  bundle->name_ = std::move(name);
  return bundle;
}

// `error` may be null; a failure is logged either way and gives a null bundle.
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
  // The default name keeps the extension: "data/ui.zip" becomes "ui.zip".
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
  std::lock_guard<std::mutex> lock(archive_->Mutex);
  if (!archive_->Zip) return out;
  for (auto& [name, entry] : archive_->Entries) out.push_back(name);
  return out;
}

bool AssetBundle::Contains(std::string_view asset) const {
  if (!archive_) return false;
  std::lock_guard<std::mutex> lock(archive_->Mutex);
  return archive_->Zip && archive_->Entries.find(asset) != archive_->Entries.end();
}

bool AssetBundle::IsLoaded() const {
  if (!archive_) return false;
  std::lock_guard<std::mutex> lock(archive_->Mutex);
  return archive_->Zip != nullptr;
}

// Gives the unpacked size from the index without reading the entry, or -1 when the asset or the
// archive is not there.
int64_t AssetBundle::AssetSize(std::string_view asset) const {
  if (!archive_) return -1;
  std::lock_guard<std::mutex> lock(archive_->Mutex);
  auto it = archive_->Entries.find(asset);
  if (!archive_->Zip || it == archive_->Entries.end()) return -1;
  return int64_t(it->second.Size);
}

// Holds the mutex for the whole unpacking, so reads of one archive run one after another. The lock
// ends on return, which matters because a loader run later may come back here for another asset
// and the mutex is not recursive.
std::optional<std::string> AssetBundle::ReadEntry(BundleArchive& archive, std::string_view asset, std::string& error) {
  std::lock_guard<std::mutex> lock(archive.Mutex);
  return archive.Read(asset, error);
}

// Bypasses the loaders and the cache: each call unpacks the entry again and hands over a fresh
// copy.
std::optional<std::string> AssetBundle::LoadBytes(std::string_view asset) {
  std::string why;
  std::optional<std::string> bytes = archive_ ? ReadEntry(*archive_, asset, why) : std::nullopt;
  if (!bytes) {
    if (why == "no such asset") Log::Error("Bundle " + Quoted(name_) + " has no asset " + Quoted(asset));
    else Log::Error("Asset " + Quoted(asset) + " of bundle " + Quoted(name_) + " could not be read: " + why);
  }
  return bytes;
}

// The type is part of the key, so one entry loaded as two types is held as two separate objects.
// The archive's mutex does not cover made_.
std::shared_ptr<void> AssetBundle::Cached(std::string_view asset, std::type_index type) const {
  auto it = made_.find({std::string(asset), type});
  return it == made_.end() ? nullptr : it->second;
}

// Runs the loader on bytes already read and caches what it makes. `quiet` silences only the
// message about a missing loader, while `report_refusal` decides separately whether a loader's
// failure is logged. A failure is not cached, so the next request tries again.
std::shared_ptr<void> AssetBundle::MakeAsset(std::string_view asset, std::type_index type, std::string bytes, bool quiet,
                                             bool report_refusal) {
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
  // Also stops longer circles: if A names B and B names A, the loader of B asks for A while A is
  // still being made and gets null instead of recursing without end.
  if (making_.count(key)) return nullptr;  // a document that names itself
  making_.insert(key);
  AssetLoadContext ctx{*this, std::string(asset), Stem(asset), LocalResolver()};
  Result<std::shared_ptr<void>> made = (*loader)(std::move(bytes), ctx);
  making_.erase(key);
  if (!made.Ok() || !made.Value()) {
    if (report_refusal)
      Log::Error("Asset " + Quoted(asset) + " of bundle " + Quoted(name_) + " could not be loaded: " +
                 (made.Ok() ? std::string("its loader gave nothing") : made.Error()));
    return nullptr;
  }
  // Named for the documents that save a reference to it; the name goes when the asset does.
  std::shared_ptr<void> original = std::move(made.Value());
  void* raw = original.get();
  // A second owner around the same address, whose deleter holds the loader's own pointer. The name
  // is forgotten first and the object released after, so the address cannot be reused by something
  // new while the old name is still attached to it.
  std::shared_ptr<void> named(raw, [original](void* p) mutable {
    AssetTable::ForgetName(p);
    original.reset();
  });
  AssetTable::NameAsset(raw, std::string(asset));
  // The cache holds a strong reference, so an asset lives at least until Unload or the end of the
  // bundle, even when nobody else uses it.
  made_[key] = named;
  return named;
}

std::shared_ptr<void> AssetBundle::Find(std::string_view asset, std::type_index type, bool quiet, bool report_refusal) {
  if (auto made = Cached(asset, type)) return made;
  // Looked up before reading, so that an entry is not unpacked for a type no loader can make.
  if (!AssetLoaders::Find(KindOfAssetName(asset), type)) {
    // The empty bytes are never used: MakeAsset fails the same lookup and returns once it has
    // logged the message.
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
  return MakeAsset(asset, type, std::move(*bytes), quiet, report_refusal);
}

std::shared_ptr<void> AssetBundle::LoadErased(std::string_view asset, std::type_index type) {
  return Find(asset, type, false);
}

// Looks for the same asset as LoadErased, but logs neither a missing entry nor a loader's refusal;
// a null result is the only sign.
std::shared_ptr<void> AssetBundle::Preload(std::string_view asset, std::type_index type) { return Find(asset, type, true, false); }

// Waits for a read in progress, then closes the zip for everyone who shares this archive. Assets
// still held elsewhere live on, as only the cache's references are dropped. They are dropped after
// the mutex is released, so destructors do not run under it. A second call finds nothing left to
// do.
void AssetBundle::Unload() {
  if (archive_) {
    std::lock_guard<std::mutex> lock(archive_->Mutex);
    if (archive_->Zip) zip_discard(archive_->Zip);
    archive_->Zip = nullptr;
    archive_->Entries.clear();
  }
  made_.clear();
}

bool AssetBundle::IsUnloaded() const {
  if (!archive_) return true;
  std::lock_guard<std::mutex> lock(archive_->Mutex);
  return archive_->Zip == nullptr;
}

// Gives 32 hex digits, or an empty string with the reason in `error`. The mutex is held until the
// last entry is hashed, so other reads of the archive wait.
std::string AssetBundle::HashArchive(BundleArchive& archive, std::string& error) {
  // Only a negative result is a failure; libsodium returns 1 when it was already started.
  if (sodium_init() < 0) {
    error = "libsodium could not start";
    return {};
  }
  std::lock_guard<std::mutex> lock(archive.Mutex);
  if (!archive.Zip) {
    error = "the bundle was unloaded";
    return {};
  }
  // What an entry unpacks to is fixed by its method and its stored bytes (and checked against its
  // CRC when read), so hashing those instead of the unpacked bytes keeps the meaning of a version
  // (any change of a name or of the contents gives a new one; the packer writes the same files
  // the same way) at the cost of reading the archive once, whatever its entries unpack to.
  crypto_generichash_state state;
  constexpr size_t kHashBytes = 16;
  crypto_generichash_init(&state, nullptr, 0, kHashBytes);
  // Writes the lowest byte first whatever the machine's own order, so the hash agrees between
  // platforms: 0x1234 in two bytes is fed as 34 12.
  auto update_number = [&state](uint64_t value, int bytes) {
    unsigned char le[8];
    for (int i = 0; i < bytes; ++i) le[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
    crypto_generichash_update(&state, le, size_t(bytes));
  };
  for (auto& [asset, entry] : archive.Entries) {
    // The NUL ends the name and the numbers have fixed widths, with the stored length ahead of the
    // data. Without these borders, different archives could feed the same run of bytes.
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(asset.data()), asset.size() + 1);  // with its NUL
    update_number(entry.Method, 2);
    update_number(entry.Crc, 4);
    update_number(entry.Size, 8);
    update_number(entry.CompSize, 8);
    std::string why;
    if (!archive.HashStored(entry, state, why)) {
      error = "asset " + Quoted(asset) + ": " + why;
      return {};
    }
  }
  unsigned char out[kHashBytes];
  crypto_generichash_final(&state, out, kHashBytes);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char b : out) {
    // High half first: the byte 0xa7 becomes "a7".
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
  // Held weakly, so that an asset in the cache that keeps its resolver does not keep its own
  // bundle alive in a circle. Once the bundle is gone, the resolver answers null.
  std::weak_ptr<AssetBundle> weak = weak_from_this();
  return [weak](std::type_index type, std::string_view asset) -> std::shared_ptr<void> {
    auto bundle = weak.lock();
    if (!bundle) return nullptr;
    // A full name wins outright: if that entry cannot be made as the type asked for, the search by
    // file name below is not tried.
    if (bundle->Contains(asset)) return bundle->Find(asset, type, true);
    // Documents may name an asset by its file name alone ("Wave" for "Anim/Wave.anim") when only
    // one asset of a kind that makes this type has that name.
    std::string found;
    for (const std::string& name : bundle->AssetNames()) {
      // Entries of other kinds do not make a name ambiguous. "A/Wave.anim" and "B/Wave.anim" do
      // when both can be made as this type, and then the answer is null rather than the first one
      // found.
      if (Stem(name) != asset || !AssetLoaders::Find(KindOfAssetName(name), type)) continue;
      if (!found.empty()) return nullptr;  // ambiguous
      found = name;
    }
    return found.empty() ? nullptr : bundle->Find(found, type, true);
  };
}

}  // namespace engine
