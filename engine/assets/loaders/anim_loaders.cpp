// Animation in bundles: ".anim" clips and ".controller" state machines (JSON documents). A
// controller names its clips; those of the same bundle are found there first.
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_loaders.h"

namespace engine {

BRANNOC_REGISTER_ASSET_LOADER(AnimationClip, AssetKind::CLIP,
                              [](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<AnimationClip>> {
                                return AnimationClip::Parse(bytes, ctx.Stem);
                              });

BRANNOC_REGISTER_ASSET_LOADER(AnimatorController, AssetKind::CONTROLLER,
                              [](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<AnimatorController>> {
                                return AnimatorController::Parse(bytes, ctx.Stem, ctx.LocalAssets);
                              });

}  // namespace engine
