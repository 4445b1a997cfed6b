// LevelPack: the content of the settings file "LevelPack_" + Num.
#pragma once

#include <cstdint>
#include <memory>

#include "game/content/data/records/level_info.h"
#include "game/content/data/records/list.h"
#include "game/content/data/records/world_color_scheme.h"

namespace BrannocTypeDefs::Settings {

struct LevelPack {
  int32_t Num = 0;  // counted from 0; the random-level pack built in memory has -1
  std::shared_ptr<CommonTypes::TextList> Bundles;  // asset bundles the obstacles come from
  std::shared_ptr<CommonTypes::RecordList<LevelInfo>> Levels;  // in playing order
  std::shared_ptr<BrannocTypeDefs::Settings::WorldColorScheme> WorldColorScheme;  // the pack's default colours
};

}  // namespace BrannocTypeDefs::Settings
