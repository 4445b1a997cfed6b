// ColorParser: the colour texts of the settings and level records ("00AABB", "#RGB", "RGBA",
// "RRGGBBAA"; the "#" is optional) as colours.
//
//   engine::Color road = ColorParser::Parse(pack->WorldColorScheme->RoadTintColor);
//   engine::Color half = ColorParser::Parse("FFFFFF80");    // alpha 128/255
//
// An absent or empty text logs the error "Null String!" and gives white. A text that is not one of
// the four hexadecimal forms (a wrong length, a character that is not a hexadecimal digit) logs
// "[ERROR] Not a colour: <text>" and gives the colour of all channels 0 (transparent black): the
// colour the parse starts from, which the game has always shown for a broken text.
#pragma once

#include <string_view>

#include "engine/core/math.h"
#include "game/content/data/records/text.h"

namespace Brannoc {

class ColorParser {
 public:
  static engine::Color Parse(const CommonTypes::Text& colorString);
  static engine::Color Parse(std::string_view colorString);
  static engine::Color Parse(const char* colorString) { return Parse(std::string_view(colorString ? colorString : "")); }
  // The same reading without any log line: false for a text that is not a colour.
  static bool TryParse(std::string_view colorString, engine::Color& out);
};

}  // namespace Brannoc
