/*
 * Turns hexadecimal text into a colour. Parse relies on TryParse for the reading and adds the log
 * lines and the white result for empty text; TryParse checks length and digits before it converts
 * anything.
 */
#include "game/visuals/color_parser.h"

#include <cstdint>
#include <string>

#include "engine/core/log.h"

namespace Brannoc {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ColorParser::TryParse(std::string_view s, engine::Color& out) {
  // Cleared before the checks, since Parse returns this value when they fail.
  out = engine::Color::Clear();
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 3 && s.size() != 4 && s.size() != 6 && s.size() != 8) return false;
  for (char c : s)
    if (HexDigit(c) < 0) return false;
  // Alpha starts at 255, so three or six digits give an opaque colour.
  uint8_t ch[4] = {0, 0, 0, 255};
  if (s.size() <= 4) {
    // A single digit stands for itself repeated: "F" is FF.
    for (size_t i = 0; i < s.size(); ++i) ch[i] = uint8_t(HexDigit(s[i]) * 17);
  } else {
    // Two digits make a byte, the high one first: "80" is 8 * 16 + 0 = 128.
    for (size_t i = 0; i < s.size() / 2; ++i) ch[i] = uint8_t(HexDigit(s[2 * i]) * 16 + HexDigit(s[2 * i + 1]));
  }
  out = engine::Color::FromBytes(ch[0], ch[1], ch[2], ch[3]);
  return true;
}

engine::Color ColorParser::Parse(std::string_view colorString) {
  if (colorString.empty()) {
    engine::Log::Error("Null String!");
    return engine::Color::White();
  }
  engine::Color c;
  if (!TryParse(colorString, c)) engine::Log::Error("[ERROR] Not a colour: " + std::string(colorString));
  return c;
}

engine::Color ColorParser::Parse(const CommonTypes::Text& colorString) {
  if (colorString.IsNullOrEmpty()) {
    engine::Log::Error("Null String!");
    return engine::Color::White();
  }
  return Parse(std::string_view(*colorString));
}

}  // namespace Brannoc
