// Pictures in bundles: ".png" entries as Textures, and as Sprites of the whole picture. A sprite
// shares the texture made for the same entry.
#include "engine/assets/asset_loaders.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace engine {

BRANNOC_REGISTER_ASSET_LOADER(Texture, AssetKind::TEXTURE,
                              [](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<Texture>> {
                                return Texture::FromPng(bytes, ctx.Stem);
                              });

BRANNOC_REGISTER_ASSET_LOADER(Sprite, AssetKind::TEXTURE,
                              [](std::string, const AssetLoadContext& ctx) -> Result<std::shared_ptr<Sprite>> {
                                auto texture = std::static_pointer_cast<Texture>(ctx.LocalAssets(typeid(Texture), ctx.Name));
                                if (!texture) return Result<std::shared_ptr<Sprite>>::Failure("not a readable PNG picture");
                                auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(texture));
                                sprite->Name = ctx.Stem;
                                return sprite;
                              });

}  // namespace engine
