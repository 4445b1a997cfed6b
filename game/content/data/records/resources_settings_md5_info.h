// ResourcesSettingsMd5Info: the settings index: which settings files exist and their digests.
//
// The package carries it as JSON ("ResourcesSettingsInfo"); the device keeps a binary one
// ("ResourcesSettingsInfo.bytes") that lists only the downloaded level packs.
#pragma once

#include <cstdint>
#include <memory>

#include "game/content/data/records/level_pack_meta.h"
#include "game/content/data/records/list.h"
#include "game/content/data/records/settings_meta.h"
#include "game/content/data/records/text.h"

namespace Brannoc {

struct ResourcesSettingsMd5Info {
  std::shared_ptr<CommonTypes::Settings::SettingsMeta> GeneralSettings;
  std::shared_ptr<CommonTypes::RecordList<BrannocTypeDefs::Settings::LevelPackMeta>> LevelSettings;
  std::shared_ptr<CommonTypes::RecordList<CommonTypes::Settings::SettingsMeta>> LocaleSettings;
  CommonTypes::Text Version;  // the application version the index was made for
  std::shared_ptr<CommonTypes::TextList> BundlesList;  // every bundle any pack names, each once

  // The first entry of LevelSettings whose Num is LevelPack; none without one.
  std::shared_ptr<BrannocTypeDefs::Settings::LevelPackMeta> GetLevelPackMeta(int32_t LevelPack) const;
  // Whether any entry of LevelSettings has the same md5 as MetaSearch (exact comparison; names and
  // numbers are not compared). False for an absent MetaSearch.
  bool IsHasSameLevelPackMeta(const std::shared_ptr<CommonTypes::Settings::SettingsMeta>& MetaSearch) const;
};

}  // namespace Brannoc
