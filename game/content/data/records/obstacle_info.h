// ObstacleInfo: one obstacle of a course.
#pragma once

#include <utility>

#include "game/content/data/records/text.h"

namespace BrannocTypeDefs::Settings {

struct ObstacleInfo {
  CommonTypes::Text Bundle;  // the asset bundle that holds the obstacle
  CommonTypes::Text Name;    // the obstacle template's name inside the bundle
  float SpeedCoef = 0;       // its move time is divided by this
  float Delay = 0;           // seconds before it starts moving

  // Decoded and JSON-read obstacles start here, every field empty.
  ObstacleInfo() = default;
  ObstacleInfo(CommonTypes::Text name, float speed) : Name(std::move(name)), SpeedCoef(speed) {}
};

}  // namespace BrannocTypeDefs::Settings
