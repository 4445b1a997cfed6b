/*
 * Searches the index's LevelSettings from front to back, by pack number or by digest. An absent
 * list gives the same answer as an empty one, and null entries are passed over.
 */
#include "game/content/data/records/resources_settings_md5_info.h"

namespace Brannoc {

std::shared_ptr<BrannocTypeDefs::Settings::LevelPackMeta> ResourcesSettingsMd5Info::GetLevelPackMeta(int32_t LevelPack) const {
  if (!LevelSettings) return nullptr;
  for (const auto& meta : *LevelSettings) {
    if (meta && meta->Num == LevelPack) return meta;
  }
  return nullptr;
}

bool ResourcesSettingsMd5Info::IsHasSameLevelPackMeta(const std::shared_ptr<CommonTypes::Settings::SettingsMeta>& MetaSearch) const {
  if (!MetaSearch || !LevelSettings) return false;
  for (const auto& meta : *LevelSettings) {
    if (meta && meta->md5 == MetaSearch->md5) return true;
  }
  return false;
}

}  // namespace Brannoc
