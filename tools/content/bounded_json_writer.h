// The JSON text of a decoded settings file, as RecordJson::Dump writes the value of
// {"type": TYPE, "record": RecordJson::ToJson(record)}, but written straight into text and never
// past a bound.
//
//   BoundedJsonWriter writer(kMaxDecodeOutputBytes);
//   if (!writer.WriteFile(file)) throw ToolError(...);   // past the bound: nothing to print
//   io.Out << writer.Text();
//
// A settings file may refer to one record from many places (a pack whose levels are all one
// level, whose obstacles are all one obstacle), and JSON writes the record out at each reference,
// so an 11 KB file can stand for gigabytes of text. Counting the text as it is written stops at the
// bound, holding at most that much (and one value), without first building the JSON tree of the
// whole file.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "game/content/data/record_json.h"
#include "game/content/data/record_schema.h"
#include "game/content/data/settings_file.h"

namespace Brannoc::Tools {

class BoundedJsonWriter {
 public:
  explicit BoundedJsonWriter(std::size_t max_bytes) : max_(max_bytes) {}

  // Writes the file's text, ending in a line break; false (the text cut short) once it would pass
  // the bound.
  bool WriteFile(const SettingsFile& file) {
    text_.clear();
    // The JSON library's own writer of single values (what its dump uses), appending to the text.
    scalars_.emplace(nlohmann::detail::output_adapter<char>(text_), ' ', nlohmann::json::error_handler_t::replace);
    try {
      Put("{\n  \"type\": ");
      Scalar(RecordJson::Value(std::string(SettingsFile::TypeName(file.Type))));
      Put(",\n  \"record\": ");
      std::visit([this](const auto& record) { Write(record, 1); }, file.Content);
      Put("\n}\n");
      return true;
    } catch (const Full&) {
      return false;
    }
  }
  const std::string& Text() const { return text_; }

 private:
  struct Full {};
  static constexpr int kIndent = 2;  // as RecordJson::Dump

  void Put(std::string_view s) {
    if (s.size() > max_ - text_.size()) throw Full{};
    text_ += s;
  }
  void Indent(int depth) {
    if (std::size_t(depth) * kIndent > max_ - text_.size()) throw Full{};
    text_.append(std::size_t(depth) * kIndent, ' ');
  }
  // A number, a text, true, false or null, exactly as the JSON library writes it (the text may
  // pass the bound by this one value before it is found out).
  void Scalar(const RecordJson::Value& v) {
    scalars_->dump(v, false, false, 0);
    if (text_.size() > max_) throw Full{};
  }
  // Field names are written as they are: they are the schema's identifiers, which JSON never escapes.
  static constexpr bool IsPlainName(std::string_view name) {
    for (char c : name)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return !name.empty();
  }
  // Opens a member or an element: "{" or "[" before the first, "," before the others.
  void Open(bool& first, char bracket, int depth) {
    Put(first ? std::string_view(bracket == '{' ? "{\n" : "[\n") : std::string_view(",\n"));
    Indent(depth + 1);
    first = false;
  }
  void Close(bool first, char bracket, int depth) {
    if (first) {
      Put(bracket == '{' ? "{}" : "[]");
      return;
    }
    Put("\n");
    Indent(depth);
    Put(bracket == '{' ? "}" : "]");
  }

  template <class R>
  void Fields(const R& record, int depth) {
    namespace S = CommonTypes::Schema;
    constexpr std::size_t n = S::FieldCount<R>;
    constexpr std::size_t inherited = S::RecordTraits<R>::Inherited;
    bool first = true;
    // Inherited fields first, as RecordJson writes them.
    FieldRange<R, n - inherited>(record, depth, first, std::make_index_sequence<inherited>{});
    FieldRange<R, 0>(record, depth, first, std::make_index_sequence<n - inherited>{});
    Close(first, '{', depth);
  }
  template <class R, std::size_t Offset, std::size_t... I>
  void FieldRange([[maybe_unused]] const R& record, [[maybe_unused]] int depth, [[maybe_unused]] bool& first, std::index_sequence<I...>) {
    static_assert((IsPlainName(std::get<Offset + I>(CommonTypes::Schema::RecordTraits<R>::Fields).Name) && ...));
    (Field(record, std::get<Offset + I>(CommonTypes::Schema::RecordTraits<R>::Fields), depth, first), ...);
  }
  template <class R, class FieldT>
  void Field(const R& record, const FieldT& field, int depth, bool& first) {
    Open(first, '{', depth);
    Put("\"");
    Put(field.Name);
    Put("\": ");
    Write(record.*field.Member, depth + 1);
  }

  void Write(float v, int) { Scalar(RecordJson::Value(RecordJson::FloatToJsonNumber(v))); }
  void Write(bool v, int) { Scalar(RecordJson::Value(v)); }
  void Write(const CommonTypes::Text& v, int) {
    if (v) Scalar(RecordJson::Value(*v));
    else Put("null");
  }
  void Write(CommonTypes::GeneralTypes::ResType v, int) { Scalar(RecordJson::Value(static_cast<int32_t>(v))); }
  template <class I>
  std::enable_if_t<std::is_integral_v<I>> Write(I v, int) {
    Scalar(RecordJson::Value(v));
  }
  template <class R>
  void Write(const std::shared_ptr<R>& v, int depth) {
    if (!v) {
      Put("null");
    } else if constexpr (CommonTypes::Schema::IsList<R>::value) {
      bool first = true;
      for (const auto& element : *v) {
        Open(first, '[', depth);
        Write(element, depth + 1);
      }
      Close(first, '[', depth);
    } else {
      Fields(*v, depth);
    }
  }

  std::size_t max_;
  std::string text_;
  std::optional<nlohmann::detail::serializer<RecordJson::Value>> scalars_;
};

}  // namespace Brannoc::Tools
