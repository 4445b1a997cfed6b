// Sounds in bundles: ".wav" and ".ogg" entries as AudioClips named after the file.
#include "engine/assets/asset_loaders.h"
#include "engine/audio/audio_clip.h"

namespace engine {

BRANNOC_REGISTER_ASSET_LOADER(AudioClip, AssetKind::AUDIO,
                              [](std::string bytes, const AssetLoadContext& ctx) -> Result<std::shared_ptr<AudioClip>> {
                                auto clip = AudioClip::FromBytes(std::string_view(bytes), ctx.Stem);
                                if (!clip) return Result<std::shared_ptr<AudioClip>>::Failure("not a readable WAV or OGG sound");
                                return clip;
                              });

}  // namespace engine
