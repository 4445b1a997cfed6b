// The asset bundle reader on arbitrary bytes: opening the archive, listing it, reading and hashing
// every entry, and making the kinds the assets module decodes itself (templates, texts, bundle
// manifests), plus the text manifest reader. Every failure must be an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/core/log.h"
#include "engine/scene/template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::LogCapture* quiet = new engine::LogCapture(true);
  quiet->Clear();
  std::string bytes(reinterpret_cast<const char*>(data), size);

  engine::HashFromTextManifest(bytes);
  (void)engine::TextManifest::Parse(bytes, "fuzz.manifest");

  auto bundle = engine::AssetBundle::LoadFromBytes(bytes, "fuzz");
  if (!bundle) return 0;
  for (const std::string& name : bundle->AssetNames()) {
    bundle->AssetSize(name);
    (void)bundle->LoadBytes(name);
    switch (engine::KindOfAssetName(name)) {
      case engine::AssetKind::TEMPLATE: bundle->Load<engine::Template>(name); break;
      case engine::AssetKind::TEXT: bundle->Load<std::string>(name); break;
      case engine::AssetKind::MANIFEST: bundle->Load<engine::BundleManifest>(name); break;
      default: break;
    }
  }
  bundle->ContentHash();
  bundle->Unload();
  return 0;
}
