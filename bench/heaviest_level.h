// The packaged level with the most obstacles, the one the game's frame benchmarks play.
#pragma once

#include <utility>

#include "game/content/config_manager.h"
#include "game/core/game.h"

namespace Brannoc::Bench {

// (pack, level) of the level with the most obstacles among the packs the game has loaded.
inline std::pair<int, int> HeaviestLevel() {
  auto* config = Brannoc::Game::Instance()->ConfigManager.Get();
  std::pair<int, int> best{0, 0};
  int most = -1;
  for (size_t p = 0; config && p < config->AllLevelPacks.size(); ++p) {
    const auto& pack = config->AllLevelPacks[p];
    if (!pack || !pack->Levels) continue;
    for (int l = 0; l < pack->Levels->Count(); ++l) {
      const auto& level = (*pack->Levels)[l];
      const int n = level && level->ObstacleList ? level->ObstacleList->Count() : 0;
      if (n > most) most = n, best = {int(p), l};
    }
  }
  return best;
}

}  // namespace Brannoc::Bench
