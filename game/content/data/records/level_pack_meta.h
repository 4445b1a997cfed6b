// LevelPackMeta: names one level-pack file, its digest and its pack number.
#pragma once

#include <cstdint>
#include <utility>

#include "game/content/data/records/settings_meta.h"

namespace BrannocTypeDefs::Settings {

struct LevelPackMeta : CommonTypes::Settings::SettingsMeta {
  int32_t Num = 0;
  // name and md5 (inherited)

  LevelPackMeta() = default;
  LevelPackMeta(CommonTypes::Text name, CommonTypes::Text md5, int32_t num)
      : SettingsMeta(std::move(name), std::move(md5)), Num(num) {}
};

}  // namespace BrannocTypeDefs::Settings
