#include "game/content/locale_manager.h"

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/scene/field_codec.h"
#include "game/content/config_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(LocaleManager) {}

namespace {
std::string Trim(const std::string& text) {
  const char* space = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}
}  // namespace

std::string LocaleManager::Get(const std::string& SID) const {
  if (SID.empty()) return SID;
  const std::string id = Trim(SID);
  if (CurrentLocaleDictionary) {
    auto it = CurrentLocaleDictionary->find(id);
    if (it != CurrentLocaleDictionary->end()) return it->second;
  }
  if (reported_missing_.insert(id).second)
    engine::Log::Error("[ERROR] No translation of " + id + " in " + (currentLanguage_.empty() ? std::string("?") : currentLanguage_));
  return id;
}

std::string LocaleManager::FormatNumber(int64_t value) const {
  const std::string separator = currentLanguage_ == Constants::Lang::RU ? "\xC2\xA0" : ",";
  // Digits of the magnitude; the most negative value has no positive counterpart in int64_t.
  const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  const std::string digits = std::to_string(magnitude);
  std::string out = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::shared_ptr<CommonTypes::Settings::LocaleData> LocaleManager::LoadLocalFile(const std::string& code, const LocaleList* list) const {
  const std::string name = std::string(Constants::LOCALE_FILE_PREFIX) + code;
  std::shared_ptr<CommonTypes::Settings::SettingsMeta> meta;
  if (list)
    for (const auto& entry : *list)
      if (entry && entry->name && *entry->name == name) {
        meta = entry;
        break;
      }
  if (!meta) {
    engine::Log::Error("[ERROR] Can't load Language Data with Lang = " + code);
    return nullptr;
  }
  const ConfigManager* config = Game::Exist() ? Game::Instance()->ConfigManager.Get() : nullptr;
  if (!config) return nullptr;
  return config->LoadLocalSettingsFile<CommonTypes::Settings::LocaleData>(*meta);
}

void LocaleManager::Fill(const std::shared_ptr<CommonTypes::Settings::LocaleData>& data) {
  if (!data || !data->Data || data->Data->Empty()) return;
  std::map<std::string, std::string> dictionary;
  for (const auto& entry : *data->Data) {
    if (!entry || !entry->SID || entry->SID->empty()) continue;
    dictionary.emplace(*entry->SID, entry->LString.ValueOr(""));
  }
  CurrentLocaleDictionary = std::move(dictionary);
}

engine::Routine LocaleManager::InitializeRoutine(bool IsCanDownloadConfigs, std::shared_ptr<LocaleList> ResLocaleSettings) {
  currentLanguage_ = engine::Application::SystemLanguage() == Constants::Lang::RU ? Constants::Lang::RU : Constants::Lang::EN;
  auto data = LoadLocalFile(currentLanguage_, ResLocaleSettings.get());
  if (!data && currentLanguage_ != Constants::Lang::EN) {
    engine::Log::Error("Can't load local locale " + currentLanguage_ + ". Try to load English");
    data = LoadLocalFile(Constants::Lang::EN, ResLocaleSettings.get());
    if (data) currentLanguage_ = Constants::Lang::EN;
  }
  if (data) {
    Fill(data);
    if (data->LanguageCode) currentLanguage_ = *data->LanguageCode;
  }
  // Newer translations from the game server come with its client; a start that may download uses
  // the local file, as one whose downloads are not allowed does.
  (void)IsCanDownloadConfigs;
  co_return;
}

}  // namespace Brannoc
