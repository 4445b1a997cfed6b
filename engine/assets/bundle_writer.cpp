/*
 * Turns named byte strings into a zip archive and describes the result in a text manifest beside
 * it. PackFolder gathers its entries from a folder tree, while WriteManifestBundle gathers a
 * single JSON entry from the manifests already in a folder; both then follow the same path through
 * WriteBundleFile, Describe and WriteFileAtomic. Describe opens the finished archive again, so the
 * archive has to be closed before its manifest can be made. PackFolder must therefore have run for
 * the bundles of a folder before WriteManifestBundle can list them. Errors travel back as text,
 * and the first one ends the work.
 */
#include "engine/assets/bundle_writer.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_loaders.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// 2020-01-01 00:00:00: every entry gets this time, so archives depend on their contents only.
constexpr time_t kEntryTime = 1577836800;

// Checks each part of the path, so a file inside a hidden folder counts as hidden too: "a/.git/x"
// is hidden, "icons/a.b.png" is not.
bool Hidden(const fs::path& relative) {
  for (auto& part : relative)
    if (!part.empty() && part.string()[0] == '.') return true;
  return false;
}

bool AlreadyPacked(const std::string& name) {
  // Compares in lower case, so "Icon.PNG" is stored like "icon.png".
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The length test must come first: for a name shorter than the ending, the unsigned subtraction
  // would wrap around.
  auto ends = [&](const char* e) { return lower.size() >= std::strlen(e) && lower.compare(lower.size() - std::strlen(e), std::string::npos, e) == 0; };
  return ends(".png") || ends(".ogg");
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // An empty or all-blank string has no first character to keep; without this return, substr would
  // be called with npos and throw.
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  // Both ends are inclusive, hence the + 1: for "  ui\r" b is 2 and e is 3, which gives the two
  // characters "ui".
  return s.substr(b, e - b + 1);
}

// Opens the written bundle and fills in its text manifest (size, hash, asset names).
Result<TextManifest> Describe(const std::string& file, const std::string& name, std::vector<std::string> dependencies) {
  std::string error;
  auto bundle = AssetBundle::LoadFromFile(file, name, &error);
  // The loader's own message is passed on unchanged.
  if (!bundle) return Result<TextManifest>::Failure(error);
  TextManifest m;
  m.Name = name;
  std::error_code ec;
  m.Size = fs::file_size(file, ec);
  m.Dependencies = std::move(dependencies);
  // Hash and asset names come from the archive on disk, not from the data that went into it, so
  // the manifest describes what a reader of the file will find.
  m.Hash = bundle->ContentHash();
  m.Assets = bundle->AssetNames();
  if (m.Hash.empty()) return Result<TextManifest>::Failure(file + ": the written bundle does not read back");
  return m;
}

}  // namespace

std::string WriteBundleFile(const std::string& out_file, std::vector<std::pair<std::string, std::string>> assets) {
  // Sorting fixes the entry order whatever order the caller collected the assets in, and puts
  // equal names next to each other, so the loop below finds duplicates by comparing neighbours.
  std::sort(assets.begin(), assets.end());
  for (size_t i = 1; i < assets.size(); ++i)
    if (assets[i].first == assets[i - 1].first) return "asset \"" + assets[i].first + "\" appears twice";
  fs::path parent = fs::path(out_file).parent_path();
  // An out_file without a folder part has an empty parent, and there is nothing to create.
  if (!parent.empty() && !MakeDirectories(parent.string())) return "cannot create the folder " + parent.string();
  // libzip writes to a temporary file of its own and renames it over `out_file` when closed.
  int zerr = 0;
  zip_t* za = zip_open(out_file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, zerr);
    std::string why = out_file + ": " + zip_error_strerror(&e);
    zip_error_fini(&e);
    return why;
  }
  for (auto& [name, bytes] : assets) {
    // The last argument, 0, leaves the buffer with us: libzip does not copy or free it and reads
    // it only in zip_close. `assets` must therefore stay alive and unchanged until then, which the
    // by-value parameter ensures.
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    zip_int64_t index = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds, so after a failure it is still
      // ours to free.
      if (src) zip_source_free(src);
      // The message is copied out before zip_discard, because the text of zip_strerror belongs to
      // the archive handle.
      std::string why = out_file + ": cannot add \"" + name + "\": " + zip_strerror(za);
      zip_discard(za);
      return why;
    }
    // Level 9 matters for the deflated entries; stored ones have no level.
    zip_set_file_compression(za, zip_uint64_t(index), AlreadyPacked(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    zip_file_set_mtime(za, zip_uint64_t(index), kEntryTime, 0);
  }
  // Compression and writing happen here, so errors such as a full disk show up now. A failed
  // zip_close leaves the handle open, and zip_discard has to release it.
  if (zip_close(za) != 0) {
    std::string why = out_file + ": " + zip_strerror(za);
    zip_discard(za);
    return why;
  }
  return {};
}

Result<TextManifest> PackFolder(const std::string& src_dir, const std::string& out_file) {
  auto fail = [](const std::string& why) { return Result<TextManifest>::Failure(why); };
  std::error_code ec;
  if (!fs::is_directory(src_dir, ec)) return fail(src_dir + ": not a folder");
  // The bundle is named after the output file, not the source folder: packing "content/x" into
  // "out/general" makes the bundle "general".
  std::string name = fs::path(out_file).filename().string();
  if (!IsValidBundleName(name))
    return fail(out_file + ": \"" + name + "\" is no bundle name (letters, digits, \"-\", \"_\" and \".\")");
  std::vector<std::pair<std::string, std::string>> assets;
  // The error_code forms end the loop on a failed step instead of throwing; `ec` is looked at
  // after the loop, so a walk that broke off is not packed as if it were complete.
  for (auto it = fs::recursive_directory_iterator(src_dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::path relative = fs::relative(it->path(), src_dir);
    if (Hidden(relative)) {
      // Skipping the entry alone would still let the iterator descend into the folder, so
      // recursion is switched off for it as well.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::optional<std::string> bytes = ReadFile(it->path().string());
    if (!bytes) return fail(it->path().string() + ": cannot be read");
    // generic_string puts "/" between folders on every platform, so asset names do not depend on
    // where the bundle was packed.
    assets.emplace_back(relative.generic_string(), std::move(*bytes));
  }
  if (ec) return fail(src_dir + ": " + ec.message());
  std::vector<std::string> dependencies;
  // The file's leading dot makes it hidden to the walk above, so it is read here and never becomes
  // an asset. Without it the list stays empty.
  if (auto deps = ReadFile((fs::path(src_dir) / ".dependencies").string())) {
    size_t at = 0;
    // `at` may equal the size, where substr still gives an empty string. "core\nui\n" has 8
    // characters: the pieces start at 0, 5 and 8, and the last one is empty and skipped before the
    // loop breaks.
    while (at <= deps->size()) {
      size_t nl = deps->find('\n', at);
      std::string dep = Trim(deps->substr(at, nl == std::string::npos ? std::string::npos : nl - at));
      if (!dep.empty()) {
        if (!IsValidBundleName(dep)) return fail(src_dir + "/.dependencies: \"" + dep + "\" is no bundle name");
        if (dep == name) return fail(src_dir + "/.dependencies: a bundle cannot depend on itself");
        dependencies.push_back(dep);
      }
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
  }
  std::string err = WriteBundleFile(out_file, std::move(assets));
  if (!err.empty()) return fail(err);
  Result<TextManifest> m = Describe(out_file, name, std::move(dependencies));
  if (!m.Ok()) return m;
  // Written last, since its size and hash come from the finished bundle.
  err = WriteFileAtomic(out_file + ".manifest", m.Value().ToText());
  if (!err.empty()) return fail(err);
  return m;
}

Result<TextManifest> WriteManifestBundle(const std::string& dir, std::string name) {
  auto fail = [](const std::string& why) { return Result<TextManifest>::Failure(why); };
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail(dir + ": not a folder");
  // The path is made absolute first so that a `dir` such as "." still yields a folder name.
  if (name.empty()) name = fs::absolute(dir, ec).lexically_normal().filename().string();
  if (name.empty()) name = fs::absolute(dir, ec).lexically_normal().parent_path().filename().string();  // "dir/"
  if (!IsValidBundleName(name)) return fail("\"" + name + "\" is no bundle name; give one with --name");
  BundleManifest manifest;
  std::vector<fs::path> manifests;
  // The manifest named like the output is left out: it comes from an earlier run, and the manifest
  // bundle must not list itself.
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".manifest" && e.path().stem().string() != name)
      manifests.push_back(e.path());
  // Directory order is unspecified; sorting adds the bundles in the same order on each run.
  std::sort(manifests.begin(), manifests.end());
  for (auto& path : manifests) {
    std::optional<std::string> text = ReadFile(path.string());
    if (!text) return fail(path.string() + ": cannot be read");
    Result<TextManifest> m = TextManifest::Parse(*text, path.string());
    if (!m.Ok()) return fail(m.Error());
    std::string bundle_file = (fs::path(dir) / m.Value().Name).string();
    // The file name and the name inside must agree, because bundle_file is built from the inner
    // name; a renamed manifest would otherwise vouch for another bundle.
    if (m.Value().Name != path.stem().string())
      return fail(path.string() + ": names bundle \"" + m.Value().Name + "\"");
    std::string error;
    auto bundle = AssetBundle::LoadFromFile(bundle_file, m.Value().Name, &error);
    if (!bundle) return fail(error);
    // Catches a bundle that was replaced without its manifest, or the reverse.
    if (bundle->ContentHash() != m.Value().Hash)
      return fail(bundle_file + ": its contents do not match " + path.string() + " (pack it again)");
    manifest.Add({m.Value().Name, m.Value().Hash, m.Value().Dependencies});
  }
  // Runs only after all bundles are added, because a dependency may sort later: "a" can depend on
  // "z".
  for (auto& b : manifest.Bundles())
    for (auto& d : b.Dependencies)
      if (!manifest.Find(d)) return fail("bundle \"" + b.Name + "\" depends on \"" + d + "\", which is not in " + dir);
  std::string out_file = (fs::path(dir) / name).string();
  std::string err = WriteBundleFile(out_file, {{BundleManifest::kAssetName, manifest.ToJson()}});
  if (!err.empty()) return fail(err);
  Result<TextManifest> m = Describe(out_file, name, {});
  if (!m.Ok()) return m;
  err = WriteFileAtomic(out_file + ".manifest", m.Value().ToText());
  if (!err.empty()) return fail(err);
  return m;
}

}  // namespace engine
