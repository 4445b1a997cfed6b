/*
 * Keeps downloaded bundle archives on disk, one file per version, and uses each file's
 * modification time as the record of its last use. Store opens the bytes and compares their
 * content hash before WriteChecked writes and stamps the file; Load and MarkUsed stamp it again.
 * Versions reads the stamps back to list a name's files newest first. No index is held in memory,
 * so the folder is the whole state.
 */
#include "engine/assets/bundle_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

struct Version {
  std::string Hash;
  timespec Mtime;
};

bool Newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Lists the version files of one bundle, newest first. A folder that does not exist gives an empty
// list, because the error code makes the iterator start at its end.
std::vector<Version> Versions(const std::string& folder) {
  std::vector<Version> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec)) {
    std::string hash = e.path().filename().string();
    if (!IsValidBundleHash(hash) || !e.is_regular_file()) continue;  // temporary files and strays
    // Read through stat for the nanoseconds that Newer and Touch work with. A file that went away
    // since the listing is skipped.
    struct stat st {};
    if (::stat(e.path().c_str(), &st) != 0) continue;
    out.push_back({hash, st.st_mtim});
  }
  // Equal times fall back to the hash, so the result does not depend on the order in which the
  // directory lists its files.
  std::sort(out.begin(), out.end(), [](const Version& a, const Version& b) {
    if (Newer(a.Mtime, b.Mtime)) return true;
    if (Newer(b.Mtime, a.Mtime)) return false;
    return a.Hash < b.Hash;
  });
  return out;
}

bool ValidKey(std::string_view name, std::string_view hash, const char* what) {
  if (IsValidBundleName(name) && IsValidBundleHash(hash)) return true;
  Log::Error(std::string("Bundle cache: cannot ") + what + " \"" + std::string(name) + "\" version \"" +
             std::string(hash) + "\": not a bundle name and version hash");
  return false;
}

}  // namespace

BundleCache::BundleCache(std::string folder) : folder_(std::move(folder)) {}

BundleCache BundleCache::ForApp() { return BundleCache(Application::CacheDir() + "/bundles"); }

// Joins the parts unchecked. Validate both before using the path on disk: a name such as "../x"
// would lead out of the folder.
std::string BundleCache::PathOf(std::string_view name, std::string_view hash) const {
  return folder_ + "/" + std::string(name) + "/" + std::string(hash);
}

std::vector<std::string> BundleCache::CachedVersions(std::string_view name) const {
  std::vector<std::string> out;
  if (!IsValidBundleName(name)) return out;
  for (auto& v : Versions(folder_ + "/" + std::string(name))) out.push_back(v.Hash);
  return out;
}

// Looks at the names and the file's presence, not its content, so a damaged file still counts as
// cached until Load fails to open it.
bool BundleCache::IsCached(std::string_view name, std::string_view hash) const {
  std::error_code ec;
  return IsValidBundleName(name) && IsValidBundleHash(hash) && fs::is_regular_file(PathOf(name, hash), ec);
}

void BundleCache::Touch(const std::string& path) const {
  // Strictly after every other version, even within one tick of the file system's clock.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  for (auto& v : Versions(fs::path(path).parent_path().string())) {
    if (v.Hash == fs::path(path).filename().string()) continue;
    // If now is 100 s and another version has 100 s and 999999999 ns, one nanosecond more carries
    // over to 101 s and 0 ns. This also passes versions stamped ahead of the clock.
    if (!Newer(now, v.Mtime)) {
      now = v.Mtime;
      if (++now.tv_nsec >= 1000000000) {
        now.tv_nsec = 0;
        ++now.tv_sec;
      }
    }
  }
  timespec times[2] = {now, now};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string BundleCache::Store(std::string_view name, std::string_view hash, std::string_view bytes) {
  if (!ValidKey(name, hash, "store")) return "not a bundle name and version hash";
  std::string error;
  auto bundle = AssetBundle::LoadFromBytes(std::string(bytes), std::string(name), &error);
  if (!bundle) return error;
  std::string actual = bundle->ContentHash();
  // The hash is taken from the opened bundle, so bytes of another version are refused before
  // anything is written.
  if (actual != hash) {
    std::string why = "Bundle cache: the download of \"" + std::string(name) + "\" is version " + actual + ", not " +
                      std::string(hash) + "; not kept";
    Log::Error(why);
    return why;
  }
  std::string err = WriteChecked(name, hash, bytes);
  if (!err.empty()) Log::Error("Bundle cache: " + err);
  return err;
}

std::string BundleCache::WriteChecked(std::string_view name, std::string_view hash, std::string_view bytes) const {
  if (!IsValidBundleName(name) || !IsValidBundleHash(hash)) return "not a bundle name and version hash";
  std::string path = PathOf(name, hash);
  std::string folder = fs::path(path).parent_path().string();
  if (!MakeDirectories(folder)) return "cannot create the folder " + folder;
  std::string err = WriteFileAtomic(path, bytes);
  // Stamped after the write, since the file must exist to be given a time.
  if (err.empty()) Touch(path);
  return err;
}

std::shared_ptr<AssetBundle> BundleCache::Load(std::string_view name, std::string_view hash) {
  if (!ValidKey(name, hash, "load")) return nullptr;
  std::string path = PathOf(name, hash);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    Log::Error("Bundle cache has no version " + std::string(hash) + " of \"" + std::string(name) + "\"");
    return nullptr;
  }
  auto bundle = AssetBundle::LoadFromFile(path, std::string(name));
  if (!bundle) {
    fs::remove(path, ec);  // damaged on disk: the next download replaces it
    return nullptr;
  }
  Touch(path);
  return bundle;
}

void BundleCache::MarkUsed(std::string_view name, std::string_view hash) const {
  if (IsCached(name, hash)) Touch(PathOf(name, hash));
}

int BundleCache::DeleteOtherVersions(std::string_view name, std::string_view keep) {
  if (!IsValidBundleName(name)) return 0;
  int removed = 0;
  std::error_code ec;
  // CachedVersions has finished reading the folder before the first removal. If `keep` is not
  // among the cached hashes, all of them go.
  for (const std::string& hash : CachedVersions(name))
    if (hash != keep && fs::remove(PathOf(name, hash), ec)) ++removed;
  return removed;
}

bool BundleCache::Delete(std::string_view name, std::string_view hash) {
  if (!IsValidBundleName(name) || !IsValidBundleHash(hash)) return false;
  std::error_code ec;
  return fs::remove(PathOf(name, hash), ec);
}

void BundleCache::Clear() {
  // The folder itself goes too; WriteChecked makes it again at the next store.
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

}  // namespace engine
