// UIColorScheme: interface colours and the colour schemes of random levels.
#pragma once

#include <memory>

#include "game/content/data/records/list.h"
#include "game/content/data/records/str_pair.h"
#include "game/content/data/records/text.h"

namespace BrannocTypeDefs::Settings {

struct UIColorScheme {
  CommonTypes::Text BasicUIColor;        // RRGGBB
  CommonTypes::Text LoaderBetweenColor;  // carried; the game reads none
  // Each pair is one random-level scheme: Str1 the obstacles colour, Str2 the road tint (RRGGBB).
  std::shared_ptr<CommonTypes::RecordList<CommonTypes::GeneralTypes::StrPair>> RandomLevelColors;
};

}  // namespace BrannocTypeDefs::Settings
