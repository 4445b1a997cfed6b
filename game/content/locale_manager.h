// LocaleManager: the interface's texts in the player's language ("ru" for a Russian system, "en"
// for every other), from the translation file of the settings folder or the package, replaced at
// start by the game server's newer file when the start may download ("Locale/hash/<code>", then
// "Locale/<code>"; a file that decodes and matches the digest is stored as "Locale_<code>.bytes").
//
//   co_await locale->InitializeRoutine(false, config->ResSettingsInfo->LocaleSettings);
//   std::string title = locale->Get("SID_SETTINGS");   // the id itself (trimmed) when untranslated
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "game/content/data/records/records.h"

namespace Brannoc {

class LocaleManager : public engine::Component {
  BRANNOC_COMPONENT(LocaleManager)
 public:
  using LocaleList = CommonTypes::RecordList<CommonTypes::Settings::SettingsMeta>;

  std::optional<std::map<std::string, std::string>> CurrentLocaleDictionary;  // absent until a file with entries loaded

  const std::string& CurrentLanguage() const { return currentLanguage_; }

  // Picks the language and loads its local file (English when the language has none); when
  // `IsCanDownloadConfigs`, asks the server for a newer one.
  engine::Routine InitializeRoutine(bool IsCanDownloadConfigs, std::shared_ptr<LocaleList> ResLocaleSettings);
  // The translation of SID trimmed, or SID trimmed when there is none; an empty SID unchanged.
  std::string Get(const std::string& SID) const;

 private:
  std::shared_ptr<CommonTypes::Settings::LocaleData> LoadLocalFile(const std::string& code, const LocaleList* list) const;
  void Fill(const std::shared_ptr<CommonTypes::Settings::LocaleData>& data);
  // The translation file of a server answer, stored for `code`; null after one log line.
  std::shared_ptr<CommonTypes::Settings::LocaleData> DecodeServerFile(const std::string& answer, const std::string& code,
                                                                      const std::string& md5) const;
  std::string currentLanguage_;
};

}  // namespace Brannoc
