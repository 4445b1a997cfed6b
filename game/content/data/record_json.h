// RecordJson: the JSON form of every settings record.
//
//   RecordJson::Value json = RecordJson::ToJson(pack);             // shared_ptr<LevelPack>
//   std::shared_ptr<LevelPack> back = RecordJson::FromJson<LevelPack>(json);
//   auto pack = RecordJson::Parse<LevelPack>(text);                 // from JSON text
//
// Keys are the records' field names; absent texts, lists and records are null. Reading, a missing
// key leaves the field as the record's constructor set it and a key the record does not have is
// ignored; a value of the wrong type, a number out of the field's range or text that is not JSON
// raises JsonError naming where it is ("LevelPack.Levels[2].ObstacleList[0].SpeedCoef: ...").
// Lists read from JSON grow one addition at a time, as lists built by code do.
#pragma once

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/content/data/record_schema.h"

namespace Brannoc {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RecordJson {
 public:
  using Value = nlohmann::ordered_json;

  template <class R>
  static Value ToJson(const std::shared_ptr<R>& record) {
    Value out;
    Write(out, record);
    return out;
  }
  template <class R>
  static Value ToJson(const R& record) {
    Value out = Value::object();
    WriteFields(out, record);
    return out;
  }

  template <class R>
  static std::shared_ptr<R> FromJson(const Value& json, std::string_view root_name = {}) {
    Reader reader;
    reader.Path.emplace_back(root_name.empty() ? std::string(ShortName<R>()) : std::string(root_name));
    std::shared_ptr<R> record;
    reader.Read(json, record);
    return record;
  }

  // Parses JSON text (throws JsonError when it is not JSON) into a record.
  template <class R>
  static std::shared_ptr<R> Parse(std::string_view text, std::string_view root_name = {}) {
    return FromJson<R>(ParseText(text), root_name);
  }
  static Value ParseText(std::string_view text);
  // Pretty JSON text of a value, with a final line break.
  static std::string Dump(const Value& value, int indent = 2);

  // Record name without its namespace, as error messages start.
  template <class R>
  static std::string_view ShortName() {
    const std::string_view name = CommonTypes::Schema::RecordTraits<R>::Name;
    return name.substr(name.rfind('.') + 1);
  }

  // A float as the shortest decimal that reads back as the same float.
  static double FloatToJsonNumber(float value);

 private:
  template <class FieldT>
  struct FieldValueType;
  template <class R, class F>
  struct FieldValueType<CommonTypes::Schema::Field<R, F>> {
    using Type = F;
  };

  template <class R>
  static void WriteFields(Value& out, const R& record) {
    constexpr std::size_t n = CommonTypes::Schema::FieldCount<R>;
    constexpr std::size_t inherited = CommonTypes::Schema::RecordTraits<R>::Inherited;
    // Inherited fields first, as the base class comes first in a record's JSON.
    WriteRange<R, n - inherited>(out, record, std::make_index_sequence<inherited>{});
    WriteRange<R, 0>(out, record, std::make_index_sequence<n - inherited>{});
  }
  template <class R, std::size_t Offset, std::size_t... I>
  static void WriteRange(Value& out, const R& record, std::index_sequence<I...>) {
    (WriteField(out, record, std::get<Offset + I>(CommonTypes::Schema::RecordTraits<R>::Fields)), ...);
  }
  template <class R, class FieldT>
  static void WriteField(Value& out, const R& record, const FieldT& field) {
    Write(out[std::string(field.Name)], record.*field.Member);
  }

  static void Write(Value& out, float v) { out = FloatToJsonNumber(v); }
  static void Write(Value& out, bool v) { out = v; }
  static void Write(Value& out, const CommonTypes::Text& v) {
    if (v) out = *v;
    else out = nullptr;
  }
  static void Write(Value& out, CommonTypes::GeneralTypes::ResType v) { out = static_cast<int32_t>(v); }
  template <class I>
  static std::enable_if_t<std::is_integral_v<I>> Write(Value& out, I v) {
    out = v;
  }
  template <class R>
  static void Write(Value& out, const std::shared_ptr<R>& v) {
    if (!v) {
      out = nullptr;
    } else if constexpr (CommonTypes::Schema::IsList<R>::value) {
      out = Value::array();
      for (const auto& element : *v) {
        Value item;
        Write(item, element);
        out.push_back(std::move(item));
      }
    } else {
      out = Value::object();
      WriteFields(out, *v);
    }
  }

  struct Reader {
    std::vector<std::string> Path;

    [[noreturn]] void Fail(const std::string& problem) const {
      std::string where;
      for (const std::string& part : Path) {
        if (!where.empty() && part.front() != '[') where += '.';
        where += part;
      }
      throw JsonError(where + ": " + problem);
    }
    static const char* TypeName(const Value& v) {
      return v.is_number() ? "number" : v.type_name();
    }

    template <class R>
    void Fields(const Value& json, R& record) {
      if (!json.is_object()) Fail(std::string("expected an object, found ") + TypeName(json));
      CommonTypes::Schema::ForEachField<R>([&](const auto& field) {
        const auto found = json.find(std::string(field.Name));
        if (found == json.end()) return;
        Path.emplace_back(field.Name);
        Read(*found, record.*field.Member);
        Path.pop_back();
      });
    }

    void Read(const Value& v, bool& f) {
      if (!v.is_boolean()) Fail(std::string("expected true or false, found ") + TypeName(v));
      f = v.get<bool>();
    }
    void Read(const Value& v, float& f) {
      if (!v.is_number()) Fail(std::string("expected a number, found ") + TypeName(v));
      const double d = v.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail("number " + v.dump() + " is out of the range of a 32-bit float");
      f = static_cast<float>(d);
    }
    void Read(const Value& v, CommonTypes::GeneralTypes::ResType& f) {
      int32_t raw = 0;
      Read(v, raw);
      f = static_cast<CommonTypes::GeneralTypes::ResType>(raw);
    }
    template <class I>
    std::enable_if_t<std::is_integral_v<I>> Read(const Value& v, I& f) {
      if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) OutOfRange<I>(v);
        f = static_cast<I>(u);
      } else if (v.is_number_integer()) {
        const auto s = v.get<int64_t>();
        if (s < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
            (s > 0 && static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<I>::max())))
          OutOfRange<I>(v);
        f = static_cast<I>(s);
      } else {
        Fail(std::string("expected an integer, found ") + (v.is_number_float() ? "a fractional number" : TypeName(v)));
      }
    }
    template <class I>
    [[noreturn]] void OutOfRange(const Value& v) const {
      Fail("integer " + v.dump() + " is out of the range " + std::to_string(std::numeric_limits<I>::min()) + ".." +
           std::to_string(std::numeric_limits<I>::max()));
    }
    void Read(const Value& v, CommonTypes::Text& f) {
      if (v.is_null()) f = CommonTypes::Text();
      else if (v.is_string()) f = CommonTypes::Text(v.get_ref<const std::string&>());
      else Fail(std::string("expected a string or null, found ") + TypeName(v));
    }
    template <class R>
    void Read(const Value& v, std::shared_ptr<R>& f) {
      if (v.is_null()) {
        f.reset();
      } else if constexpr (CommonTypes::Schema::IsList<R>::value) {
        if (!v.is_array()) Fail(std::string("expected an array or null, found ") + TypeName(v));
        auto list = std::make_shared<R>();
        std::size_t index = 0;
        for (const Value& item : v) {
          typename CommonTypes::Schema::IsList<R>::Element element{};
          Path.push_back("[" + std::to_string(index++) + "]");
          Read(item, element);
          Path.pop_back();
          list->Add(std::move(element));
        }
        f = std::move(list);
      } else {
        if (!v.is_object()) Fail(std::string("expected an object or null, found ") + TypeName(v));
        auto record = std::make_shared<R>();
        Fields(v, *record);
        f = std::move(record);
      }
    }
  };
};

}  // namespace Brannoc
