/*
 * Chooses the interface language at start, fills a dictionary from id to text and answers lookups
 * from it. InitializeRoutine picks the language code, reads the local file through LoadLocalFile
 * and hands it to Fill, which replaces the dictionary; if downloads are allowed it then compares
 * digests with the server and passes a differing file through DecodeServerFile to Fill again. Get
 * and FormatNumber read the state this leaves, currentLanguage_ and CurrentLocaleDictionary; until
 * a dictionary is filled, Get gives back the trimmed id.
 */
#include "game/content/locale_manager.h"

#include "engine/core/log.h"
#include "game/content/data/base64.h"
#include "game/content/data/binary_serializer.h"
#include "game/content/data/md5_utils.h"
#include "engine/platform/application.h"
#include "engine/scene/field_codec.h"
#include "game/content/config_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/net/server_manager.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(LocaleManager) {}

namespace {
// Text of nothing but white space gives an empty string. For " SID_A " first is 1 and last is 5,
// so the 5 characters from index 1 are kept.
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
  // insert reports true only when the id is new to the set, so a text looked up every frame logs
  // one line. The set is mutable because Get is const.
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
    // A separator goes in where the count of digits still to come is a multiple of three: 1234567
    // has 7 digits, so one falls before i = 1 (6 left) and one before i = 4 (3 left), giving
    // 1,234,567. The test on i keeps 123 from starting with a separator.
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
  // Data without entries leaves the earlier dictionary in place.
  if (!data || !data->Data || data->Data->Empty()) return;
  std::map<std::string, std::string> dictionary;
  for (const auto& entry : *data->Data) {
    if (!entry || !entry->SID || entry->SID->empty()) continue;
    // emplace keeps the first of two entries with the same SID. An entry without an LString
    // becomes an empty text, which Get returns as a translation without reporting the id.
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
    // The code changes only once English has loaded; if both files fail, the system's language
    // stays and is the one asked of the server.
    if (data) currentLanguage_ = Constants::Lang::EN;
  }
  if (data) {
    Fill(data);
    if (data->LanguageCode) currentLanguage_ = *data->LanguageCode;
  }
  if (!IsCanDownloadConfigs) co_return;
  ServerManager* server = Game::Exist() ? Game::Instance()->ServerManager.Get() : nullptr;
  if (!server) co_return;
  // A copy, so that both requests and the stored file's name use one code even if currentLanguage_
  // changes during a wait.
  const std::string code = currentLanguage_;
  auto digest = std::make_shared<ResponseData>();
  co_await server->GetLocaleMD5(code, digest);
  if (!digest->dataString || digest->dataString->empty()) co_return;
  const std::string listed = *digest->dataString;
  // The local record is serialized again and hashed; a match means the server announces the same
  // content, and the download is skipped. Without local data there is nothing to compare, so the
  // file is fetched.
  if (data && listed == CommonTypes::Utils::Md5Utils::GetMD5String(CommonTypes::Utils::BinarySerializer::ToByteArray(data))) co_return;
  auto file = std::make_shared<ResponseData>();
  co_await server->GetLocaleFile(code, file);
  if (!file->dataString || file->dataString->empty()) co_return;
  if (auto downloaded = DecodeServerFile(*file->dataString, code, listed)) {
    Fill(downloaded);
    if (downloaded->LanguageCode) currentLanguage_ = *downloaded->LanguageCode;
  }
}

std::shared_ptr<CommonTypes::Settings::LocaleData> LocaleManager::DecodeServerFile(const std::string& answer, const std::string& code,
                                                                                  const std::string& md5) const {
  using CommonTypes::Utils::BinarySerializer;
  const std::string name = std::string(Constants::LOCALE_FILE_PREFIX) + code;
  std::vector<uint8_t> bytes;
  std::shared_ptr<CommonTypes::Settings::LocaleData> data;
  try {
    bytes = Base64::Decode(answer);
    data = BinarySerializer::FromByteArray<CommonTypes::Settings::LocaleData>(bytes);
  } catch (const std::exception& e) {
    engine::Log::Error("Failed to deserialize. Reason: " + std::string(e.what()) + " (the server's " + name + ")");
    return nullptr;
  }
  if (!data) {
    engine::Log::Error("ERROR parsing LocaleData binary " + name);
    return nullptr;
  }
  // The digest the server gave names the file it means to send; another one is not stored.
  const std::string actual = CommonTypes::Utils::Md5Utils::GetMD5String(BinarySerializer::ToByteArray(data));
  if (actual != md5) {
    engine::Log::Error("The server's " + name + " has the digest " + actual + ", not the announced one; it is not used");
    return nullptr;
  }
  // A file without texts would leave the dictionary as it is now, but stored it would hide the
  // package's translations at the next start.
  if (!data->Data || data->Data->Empty()) {
    engine::Log::Error("The server's " + name + " holds no texts; it is not used");
    return nullptr;
  }
  const ConfigManager* config = Game::Exist() ? Game::Instance()->ConfigManager.Get() : nullptr;
  try {
    // Writes the decoded bytes as they came, not a fresh serialization. A failed write is only
    // logged, and the texts still serve this run.
    if (config) config->SaveBytesToFile(name, bytes);
  } catch (const std::exception& e) {
    engine::Log::Error("The server's " + name + " could not be stored: " + e.what());
  }
  return data;
}

}  // namespace Brannoc
