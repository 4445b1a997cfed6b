#include "game/content/data/record_json.h"

namespace Brannoc {

RecordJson::Value RecordJson::ParseText(std::string_view text) {
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    // Syntax errors, and numbers beyond a double ("1e999") which the library reports as out of
    // range. Its messages start "[json.exception.parse_error.101] parse error at line 1, ...".
    std::string message = e.what();
    const auto start = message.find("] ");
    throw JsonError(start == std::string::npos ? message : message.substr(start + 2));
  }
}

std::string RecordJson::Dump(const Value& value, int indent) {
  // Texts come from records, which hold UTF-8; replace anything else rather than fail.
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

double RecordJson::FloatToJsonNumber(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double result = 0;
  std::from_chars(buffer, written.ptr, result);
  return result;
}

}  // namespace Brannoc
