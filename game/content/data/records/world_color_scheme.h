// WorldColorScheme: a level pack's default colours.
#pragma once

#include "game/content/data/records/text.h"

namespace BrannocTypeDefs::Settings {

struct WorldColorScheme {
  CommonTypes::Text ObstaclesColor;  // RRGGBB
  CommonTypes::Text RoadTintColor;   // RRGGBB
};

}  // namespace BrannocTypeDefs::Settings
