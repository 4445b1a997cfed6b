// SettingsMeta: names one settings file and the MD5 digest of its binary encoding.
#pragma once

#include <utility>

#include "game/content/data/records/text.h"

namespace CommonTypes::Settings {

struct SettingsMeta {
  Text name;  // "GeneralSettings", "Locale_" + code or "LevelPack_" + number
  Text md5;   // 32 lower-case hexadecimal digits

  SettingsMeta() = default;
  SettingsMeta(Text name, Text md5) : name(std::move(name)), md5(std::move(md5)) {}
  virtual ~SettingsMeta() = default;
};

}  // namespace CommonTypes::Settings
