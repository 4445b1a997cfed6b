// The JSON forms on arbitrary text. The first byte picks what the rest is read as: one of the four
// settings files, or a server answer wrapped as {"Items": [...]}. Whatever reads must write JSON
// that reads back to the same JSON, and encode to a binary file that decodes to the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/json_wrapper.h"
#include "game/content/data/record_json.h"
#include "game/content/data/settings_file.h"

using Brannoc::JsonError;
using Brannoc::RecordJson;
using Brannoc::SettingsFile;
using Brannoc::SettingsFileType;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 6;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (kind < 4) {
      const auto type = static_cast<SettingsFileType>(kind);
      const SettingsFile file = SettingsFile::FromJson(type, RecordJson::ParseText(text));
      const RecordJson::Value json = file.ToJson();
      if (SettingsFile::FromJson(type, RecordJson::ParseText(RecordJson::Dump(json))).ToJson() != json) std::abort();
      const std::vector<uint8_t> bytes = file.Encode();
      const auto decoded = SettingsFile::Decode(bytes);
      if (!decoded || decoded->Type != type || decoded->ToJson() != json || decoded->Encode() != bytes) std::abort();
    } else if (kind == 4) {
      if (auto metas = Brannoc::JsonWrapper::FromJson<BrannocTypeDefs::Settings::LevelPackMeta>(text)) {
        const std::string again = Brannoc::JsonWrapper::ToJson(*metas);
        if (Brannoc::JsonWrapper::ToJson(*Brannoc::JsonWrapper::FromJson<BrannocTypeDefs::Settings::LevelPackMeta>(again)) != again) std::abort();
      }
    } else {
      if (auto scores = Brannoc::JsonWrapper::FromJson<BrannocTypeDefs::User::HighScore>(text)) (void)Brannoc::JsonWrapper::ToJson(*scores);
    }
  } catch (const JsonError&) {
  }
  return 0;
}
