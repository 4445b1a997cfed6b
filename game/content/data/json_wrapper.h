// JsonWrapper: JSON arrays of records wrapped as {"Items": [...]}.
//
// The game server answers with bare JSON arrays; callers wrap them before reading:
//   auto metas = JsonWrapper::FromJson<SettingsMeta>("{\"Items\":" + answer + "}");
//   if (!metas) { /* no array */ }
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/data/record_json.h"

namespace Brannoc {

class JsonWrapper {
 public:
  // The records of the member "Items" (absent entries stay null); no value when the text is an
  // object without "Items" or with "Items": null. Throws JsonError when the text is not JSON, is
  // not an object, or holds values of the wrong types.
  template <class T>
  [[nodiscard]] static std::optional<std::vector<std::shared_ptr<T>>> FromJson(std::string_view json) {
    const RecordJson::Value root = RecordJson::ParseText(json);
    if (!root.is_object()) throw JsonError("expected an object with \"Items\", found " + std::string(root.type_name()));
    const auto items = root.find("Items");
    if (items == root.end() || items->is_null()) return std::nullopt;
    if (!items->is_array()) throw JsonError("Items: expected an array, found " + std::string(items->type_name()));
    std::vector<std::shared_ptr<T>> result;
    result.reserve(items->size());
    std::size_t index = 0;
    for (const auto& item : *items)
      result.push_back(RecordJson::FromJson<T>(item, "Items[" + std::to_string(index++) + "]"));
    return result;
  }

  // {"Items":[...]} for the records, in one line.
  template <class T>
  static std::string ToJson(const std::vector<std::shared_ptr<T>>& array) {
    RecordJson::Value items = RecordJson::Value::array();
    for (const auto& record : array) items.push_back(RecordJson::ToJson(record));
    RecordJson::Value root = RecordJson::Value::object();
    root["Items"] = std::move(items);
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
};

}  // namespace Brannoc
