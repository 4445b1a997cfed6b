// Making bundles: what `brannoc-content bundle` and `brannoc-content manifest` do.
//
//   auto m = PackFolder("content/bundles/general", "build/share/brannoc/assets/general");
//   if (!m.Ok()) Fail(m.Error());      // writes .../general and .../general.manifest
//   auto all = WriteManifestBundle("build/bundles/Linux");   // .../Linux and .../Linux.manifest
//
// PackFolder takes every regular file under the folder (names relative to it, "/" between folders)
// except hidden ones (a name part beginning with "."). A file ".dependencies" at the top, one bundle
// name a line, lists the bundles this one depends on. PNG and OGG files are stored as they are
// (they are packed already); everything else is deflated. Entry times are fixed, so the same files
// always make the same archive.
//
// WriteManifestBundle reads every "<bundle>.manifest" in the folder, checks each bundle file
// against it (size and version hash), and writes the manifest bundle, named after the folder
// unless a name is given, with its own text manifest.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/assets/bundle_manifest.h"
#include "engine/core/result.h"

namespace engine {

// Writes a bundle of (asset name, bytes), replacing `out_file` whole; empty string or the reason.
[[nodiscard]] std::string WriteBundleFile(const std::string& out_file, std::vector<std::pair<std::string, std::string>> assets);

Result<TextManifest> PackFolder(const std::string& src_dir, const std::string& out_file);
Result<TextManifest> WriteManifestBundle(const std::string& dir, std::string name = {});

}  // namespace engine
