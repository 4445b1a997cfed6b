// LevelInfo: one level: its colours and its course.
#pragma once

#include <memory>

#include "game/content/data/records/list.h"
#include "game/content/data/records/obstacle_info.h"
#include "game/content/data/records/text.h"

namespace BrannocTypeDefs::Settings {

struct LevelInfo {
  CommonTypes::Text ObstaclesColor;  // RRGGBB; absent or empty: the pack's colour
  CommonTypes::Text RoadTintColor;   // RRGGBB; absent or empty: the pack's colour
  std::shared_ptr<CommonTypes::RecordList<ObstacleInfo>> ObstacleList;  // from start to finish
};

}  // namespace BrannocTypeDefs::Settings
