// The asset types this module can make by itself: templates, texts and bundle manifests.
#include <memory>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_loaders.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/scene/template.h"

namespace engine {

namespace {
// Joins bundle and asset name, such as "pack1:bundles.manifest.json". BundleManifest::Parse puts
// this before its reason, so an error tells which asset of which bundle failed.
std::string DocumentName(const AssetLoadContext& ctx) { return ctx.Bundle.Name() + ":" + ctx.Name; }
}  // namespace

BRANNOC_REGISTER_ASSET_LOADER(Template, AssetKind::TEMPLATE,
                              [](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<Template>> {
                                // Local assets matter to templates alone; the other two loaders do
                                // not use them.
                                Result<Template> t = Template::Parse(bytes, DocumentName(ctx), ctx.LocalAssets);
                                // The error is wrapped again because a Result of a Template and a
                                // Result of a shared_ptr are different types.
                                if (!t.Ok()) return Result<std::shared_ptr<Template>>::Failure(t.Error());
                                return std::make_shared<Template>(std::move(t.Value()));
                              });

// Takes the bytes as they are, with no encoding check, so empty bytes give an empty string and not
// a failure.
BRANNOC_REGISTER_ASSET_LOADER(std::string, AssetKind::TEXT,
                              [](std::string bytes, const AssetLoadContext&) -> Result<std::shared_ptr<std::string>> {
                                return std::make_shared<std::string>(std::move(bytes));
                              });

BRANNOC_REGISTER_ASSET_LOADER(BundleManifest, AssetKind::MANIFEST,
                              [](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<BundleManifest>> {
                                // One bad entry fails the whole manifest, as Parse returns no
                                // partial list.
                                Result<BundleManifest> m = BundleManifest::Parse(bytes, DocumentName(ctx));
                                if (!m.Ok()) return Result<std::shared_ptr<BundleManifest>>::Failure(m.Error());
                                return std::make_shared<BundleManifest>(std::move(m.Value()));
                              });

}  // namespace engine
