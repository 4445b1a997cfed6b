// WorldColorScheme: a level pack's default colours.
#pragma once

#include "game/content/records/text.h"

namespace BrannocTypeDefs::Settings {

struct WorldColorScheme {
  CommonTypes::Text ObstaclesColor;  // RRGGBB
  CommonTypes::Text RoadTintColor;   // RRGGBB
};

}  // namespace BrannocTypeDefs::Settings
