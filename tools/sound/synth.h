// Renders a recipe (recipe.h) into samples: effects as a mono clip of the recipe's length, music
// as a stereo loop of exactly its bars, whose end runs on into its start.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/sound/recipe.h"

namespace Brannoc::Tools {

struct Audio {
  int Channels = 1;
  int Rate = kSampleRate;
  std::vector<double> Samples;  // interleaved, -1..1

  int64_t Frames() const { return Channels > 0 ? int64_t(Samples.size()) / Channels : 0; }
};

Audio Render(const Recipe& recipe);
Audio RenderEffect(const EffectRecipe& effect);
Audio RenderMusic(const MusicRecipe& music);

}  // namespace Brannoc::Tools
