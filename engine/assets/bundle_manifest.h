// Bundle manifests: which bundles exist, their version hashes and what each depends on.
//
// The manifest bundle (made by `brannoc-content manifest DIR`, named after DIR, which is the
// platform's folder on the bundle server) holds one asset, "bundles.manifest.json":
//
//   { "format": 1,
//     "bundles": [ { "name": "general", "hash": "3f0c...", "dependencies": [] },
//                  { "name": "pack1", "hash": "9ab2...", "dependencies": ["general"] } ] }
//
//   auto manifest = manifestBundle->Load<BundleManifest>(BundleManifest::kAssetName);
//   std::string hash = manifest->Hash("pack1");          // empty when the bundle is not listed
//
// Beside every bundle file lies its text manifest, "<bundle>.manifest" (UTF-8, one fact a line,
// "Key: value", lines ending in "\n"):
//
//   1  BrannocBundleManifest: 1
//   2  Name: pack1
//   3  Format: zip
//   4  Size: 48213                 bytes of the bundle file
//   5  Dependencies: general       bundle names separated by ", " (empty when none)
//   6  Hash: 9ab2...               the version hash (AssetBundle::ContentHash)
//   7  Assets: 12                  how many assets follow
//   8… - Obstacles/Bar.json        one line per asset name, in name order
//
// The game reads the version of a bundle as the text after the colon on the sixth line, trimmed;
// the order of the first six lines is therefore fixed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

struct BundleInfo {
  std::string Name{};
  std::string Hash{};
  std::vector<std::string> Dependencies{};
};

class BundleManifest {
 public:
  static constexpr const char* kAssetName = "bundles.manifest.json";

  static Result<BundleManifest> Parse(std::string_view json_text, const std::string& where);
  std::string ToJson() const;

  // Adds or replaces the bundle of that name.
  void Add(BundleInfo info);
  const std::vector<BundleInfo>& Bundles() const { return bundles_; }
  std::vector<std::string> AllBundles() const;
  const BundleInfo* Find(std::string_view name) const;
  std::string Hash(std::string_view name) const;
  std::vector<std::string> Dependencies(std::string_view name) const;
  // Every bundle `name` needs, directly or through others, each once, needed ones first.
  std::vector<std::string> AllDependencies(std::string_view name) const;

 private:
  std::vector<BundleInfo> bundles_;  // by name
};

struct TextManifest {
  std::string Name{};
  uint64_t Size = 0;
  std::vector<std::string> Dependencies{};
  std::string Hash{};
  std::vector<std::string> Assets{};

  std::string ToText() const;
  static Result<TextManifest> Parse(std::string_view text, const std::string& where);
};

// The text after the colon on the sixth line, trimmed: the version hash of a text manifest. Empty
// when the text has fewer lines or that line no colon.
std::string HashFromTextManifest(std::string_view text);

// Bundle names are file names and URL path segments: letters, digits, "-", "_" and "." (not first).
bool IsValidBundleName(std::string_view name);
// A version hash: 1 to 64 lower-case hexadecimal digits.
bool IsValidBundleHash(std::string_view hash);

}  // namespace engine
