// LocaleData: the content of a translation file ("Locale_" + language code).
#pragma once

#include <memory>

#include "game/content/data/records/list.h"
#include "game/content/data/records/locale_entry.h"
#include "game/content/data/records/text.h"

namespace CommonTypes::Settings {

struct LocaleData {
  Text LanguageCode;  // two letters, such as "en" or "ru"
  std::shared_ptr<RecordList<LocaleEntry>> Data = std::make_shared<RecordList<LocaleEntry>>();
};

}  // namespace CommonTypes::Settings
